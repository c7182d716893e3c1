/*
 * Converts between RGBA pixel buffers and PNG files through the stb image libraries, reporting
 * failure by return value and an optional text.
 */
#include "engine/render/Png.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

bool writePng(const std::filesystem::path& file, const Pixels& pixels, std::string* error) {
  // stb reads width * height * 4 bytes without knowing the buffer's size, so the size must match
  // exactly: 2 × 3 pixels need 24 bytes.
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4) {
    if (error) *error = "no picture to write";
    return false;
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!stbi_write_png(file.string().c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(),
                      pixels.width * 4)) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

std::optional<Pixels> readPng(const std::filesystem::path& file, std::string* error) {
  int w = 0, h = 0, channels = 0;
  // Turns flipping off for this thread, so the top row comes first whatever the global setting is.
  stbi_set_flip_vertically_on_load_thread(0);
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!data) {
    if (error)
      *error =
          file.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return std::nullopt;
  }
  Pixels p;
  p.width = w;
  p.height = h;
  // Four channels were requested, so the size does not depend on `channels`, the file's own count.
  p.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return p;
}

}  // namespace engine
