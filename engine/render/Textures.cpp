#include "engine/render/Textures.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace engine {

namespace {

Texture upload(const Pixels& p, bool mipmaps) {
  Texture t;
  t.size = {p.width, p.height};
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Texture coordinate (0, 0) is the picture's bottom left: its rows go up from the last.
  Pixels level{p.width, p.height, std::vector<uint8_t>(p.rgba.size())};
  const std::size_t row = static_cast<std::size_t>(p.width) * 4;
  for (int y = 0; y < p.height; ++y)
    std::copy_n(p.rgba.data() + row * (p.height - 1 - y), row, level.rgba.data() + row * y);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               level.rgba.data());
  // The smaller levels are made here, not with glGenerateMipmap: a software driver builds a
  // shader for that on its first use, a stall of a tenth of a second or more in the frame that
  // first shows a picture (the splash's, so in front of the first frame). Our pictures are small.
  for (int n = 1; mipmaps && (level.width > 1 || level.height > 1); ++n) {
    level = halvePixels(level);
    glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, level.width, level.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, level.rgba.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  return t;
}

}  // namespace

Pixels halvePixels(const Pixels& p) {
  Pixels h{std::max(1, p.width / 2), std::max(1, p.height / 2), {}};
  h.rgba.resize(static_cast<std::size_t>(h.width) * h.height * 4);
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x) {
      const int x0 = std::min(2 * x, p.width - 1), x1 = std::min(2 * x + 1, p.width - 1);
      const int y0 = std::min(2 * y, p.height - 1), y1 = std::min(2 * y + 1, p.height - 1);
      uint8_t* out = h.rgba.data() + (static_cast<std::size_t>(y) * h.width + x) * 4;
      for (int c = 0; c < 4; ++c)
        out[c] = static_cast<uint8_t>(
            (p.at(x0, y0)[c] + p.at(x1, y0)[c] + p.at(x0, y1)[c] + p.at(x1, y1)[c] + 2) / 4);
    }
  return h;
}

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
