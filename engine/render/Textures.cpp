#include "engine/render/Textures.h"

#include <epoxy/gl.h>

#include "engine/render/Png.h"

namespace engine {

namespace {

Texture upload(const Pixels& p, bool mipmaps) {
  Texture t;
  t.size = {p.width, p.height};
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Texture coordinate (0, 0) is the picture's bottom left: its rows go up from the last.
  const std::size_t row = static_cast<std::size_t>(p.width) * 4;
  std::vector<uint8_t> flipped(p.rgba.size());
  for (int y = 0; y < p.height; ++y)
    std::copy_n(p.rgba.data() + row * (p.height - 1 - y), row, flipped.data() + row * y);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               flipped.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return t;
}

}  // namespace

TextureCache::TextureCache(std::filesystem::path assets,
                           std::function<void(const std::string&)> logError)
    : assets_(std::move(assets)), logError_(std::move(logError)) {
  Pixels white{1, 1, {255, 255, 255, 255}};
  white_ = upload(white, false);
}

TextureCache::~TextureCache() {
  glDeleteTextures(1, &white_.id);
  for (auto& [path, t] : loaded_)
    if (t.id != white_.id) glDeleteTextures(1, &t.id);
}

const Texture& TextureCache::get(const std::string& path) {
  if (path.empty()) return white_;
  if (auto it = loaded_.find(path); it != loaded_.end()) return it->second;
  std::string error;
  auto pixels = readPng(assets_ / path, &error);
  if (!pixels) {
    if (logError_) logError_("[render] texture '" + path + "': " + error);
    return loaded_[path] = white_;
  }
  // A full mipmap chain adds a third to the base picture.
  const long long base = 4LL * pixels->width * pixels->height;
  bytes_ += base + base / 3;
  ++count_;
  return loaded_[path] = upload(*pixels, true);
}

}  // namespace engine
