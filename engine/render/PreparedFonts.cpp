#include "engine/render/PreparedFonts.h"

namespace engine {

PreparedFonts::PreparedFonts(std::filesystem::path ttf) {
  fonts_.atlas = std::make_unique<ImFontAtlas>();
  thread_ = std::thread([this, ttf = std::move(ttf)] {
    fonts_.painter.loadFonts(*fonts_.atlas, ttf,
                             [this](const std::string& line) { fonts_.errors.push_back(line); });
    // In the form UiGl::uploadFonts hands to GL (one byte a texel), so that the rasterising is
    // done here too; the upload then only copies.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    fonts_.atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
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
