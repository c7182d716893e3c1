// The UI font rasterised ahead on its own thread (PreparedFonts) is the atlas the renderer would
// have built itself, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/PreparedFonts.h"

namespace {

const std::filesystem::path kFont =
    std::filesystem::path(TAXI_SOURCE_DIR) / "assets/fonts/DejaVuSans.ttf";

TEST(PreparedFonts, TheAtlasAndTheSizesAreThoseBuiltInPlace) {
  ImFontAtlas here;
  engine::UiPainter painter;
  std::vector<std::string> errors;
  painter.loadFonts(here, kFont, [&](const std::string& l) { errors.push_back(l); });
  unsigned char* want = nullptr;
  int w = 0, h = 0;
  here.GetTexDataAsAlpha8(&want, &w, &h);

  engine::PreparedFonts prepared(kFont);
  engine::PreparedFonts::Fonts fonts = prepared.take();
  EXPECT_TRUE(fonts.errors.empty()) << fonts.errors.front();
  ASSERT_TRUE(fonts.atlas->IsBuilt());
  unsigned char* got = nullptr;
  int gw = 0, gh = 0;
  fonts.atlas->GetTexDataAsAlpha8(&got, &gw, &gh);
  ASSERT_EQ(gw, w);
  ASSERT_EQ(gh, h);
  EXPECT_EQ(std::memcmp(got, want, std::size_t(w) * std::size_t(h)), 0);
  for (float px : {12.f, 16.f, 30.f, 64.f, 100.f, 200.f}) {
    ASSERT_NE(fonts.painter.font(px), nullptr);
    EXPECT_EQ(fonts.painter.font(px)->FontSize, painter.font(px)->FontSize) << px;
    EXPECT_EQ(fonts.painter.font(px)->ContainerAtlas, fonts.atlas.get()) << px;
  }
}

TEST(PreparedFonts, AMissingFileIsOneLineAndTheBuiltInFont) {
  engine::PreparedFonts prepared("/no/such/font.ttf");
  engine::PreparedFonts::Fonts fonts = prepared.take();
  ASSERT_EQ(fonts.errors.size(), 1u);
  EXPECT_NE(fonts.errors[0].find("/no/such/font.ttf"), std::string::npos) << fonts.errors[0];
  EXPECT_TRUE(fonts.atlas->IsBuilt());
  EXPECT_NE(fonts.painter.font(16.f), nullptr);
}

// Nobody takes it (the window did not open): going away waits for the thread.
TEST(PreparedFonts, DroppedUntakenItWaitsForItsThread) {
  auto prepared = std::make_unique<engine::PreparedFonts>(kFont);
  prepared.reset();
}

}  // namespace
