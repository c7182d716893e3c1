// Textures: PNG files under assets/ uploaded once and kept for the life of the renderer.
// A file that cannot be read is logged once, tagged with its name, and drawn as plain white, so a
// scene that names a missing picture still shows its colours.
#pragma once

#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>

#include "engine/render/Png.h"

namespace engine {

// The next smaller mipmap level: half the size (at least 1), each texel the rounded average of
// the 2x2 it covers (the edge ones repeated where a side is odd or 1).
Pixels halvePixels(const Pixels& p);

struct Texture {
  unsigned id = 0;
  glm::ivec2 size{1, 1};
};

class TextureCache {
 public:
  TextureCache(std::filesystem::path assets, std::function<void(const std::string&)> logError);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of a file under assets/, or white for an empty name or a bad file.
  const Texture& get(const std::string& path);
  const Texture& white() const { return white_; }
  // What the loaded pictures take in GL, their mipmaps included, and how many there are.
  long long bytes() const { return bytes_; }
  int count() const { return count_; }

 private:
  std::filesystem::path assets_;
  std::function<void(const std::string&)> logError_;
  Texture white_;
  std::unordered_map<std::string, Texture> loaded_;
  long long bytes_ = 0;
  int count_ = 0;
};

}  // namespace engine
