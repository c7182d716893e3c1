#include "engine/render/PreparedFonts.h"

namespace engine {

PreparedFonts::PreparedFonts(std::filesystem::path ttf) {
  fonts_.atlas = std::make_unique<ImFontAtlas>();
  thread_ = std::thread([this, ttf = std::move(ttf)] {
    fonts_.painter.loadFonts(*fonts_.atlas, ttf,
                             [this](const std::string& line) { fonts_.errors.push_back(line); });
    fonts_.atlas->Build();
  });
}

PreparedFonts::~PreparedFonts() {
  if (thread_.joinable()) thread_.join();
}

PreparedFonts::Fonts PreparedFonts::take() {
  if (thread_.joinable()) thread_.join();
  return std::move(fonts_);
}

}  // namespace engine
