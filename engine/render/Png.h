// PNG files in and out: screenshots, textures, and the window test reading its frame back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// An RGBA picture, 8 bits a channel, the top row first.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// Writes the picture; false, with the reason in `error`, when the file cannot be written.
bool writePng(const std::filesystem::path& file, const Pixels& pixels,
              std::string* error = nullptr);
// Reads any PNG as RGBA; nullopt, with the reason in `error`, when it cannot.
std::optional<Pixels> readPng(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace engine
