// The mipmap levels the texture cache makes itself (the driver is not asked to).
#include <gtest/gtest.h>

#include "engine/render/Textures.h"

namespace {

using engine::Pixels;

// Small opaque images go through engine::halvePixels, and the result is compared with averages
// worked out by hand. grey() writes one RGBA texel for each value, row by row, so a case must give
// w * h values.
Pixels grey(int w, int h, std::initializer_list<int> values) {
  Pixels p{w, h, {}};
  for (int v : values)
    for (int c = 0; c < 4; ++c) p.rgba.push_back(static_cast<uint8_t>(c == 3 ? 255 : v));
  return p;
}

TEST(Mipmaps, EachLevelHalvesTheSizeAndAveragesTheTexelsItCovers) {
  struct Case {
    const char* name;
    Pixels in;
    int w, h;
    std::vector<int> out;  // the grey values of the smaller level
  };
  // The first case gives (0 + 3 * 255) / 4 = 191.25, so 191. A width of 3 halves to 1, which
  // averages 0 and 100 and leaves 200 out.
  for (const Case& c : {
           Case{"2x2 rounds to nearest", grey(2, 2, {0, 255, 255, 255}), 1, 1, {191}},
           Case{
               "4x2 two blocks", grey(4, 2, {10, 20, 100, 100, 30, 40, 100, 101}), 2, 1, {25, 100}},
           Case{"3x1 odd side repeats its edge", grey(3, 1, {0, 100, 200}), 1, 1, {50}},
           Case{"1x4 a column stays one wide", grey(1, 4, {0, 0, 255, 255}), 1, 2, {0, 255}},
           Case{"1x1 is the last level", grey(1, 1, {77}), 1, 1, {77}},
       }) {
    // The size is asserted before the texels are read, so the indices below stay inside h.rgba.
    const Pixels h = engine::halvePixels(c.in);
    ASSERT_EQ(h.width, c.w) << c.name;
    ASSERT_EQ(h.height, c.h) << c.name;
    for (int i = 0; i < c.w * c.h; ++i) {
      EXPECT_EQ(h.rgba[i * 4], c.out[i]) << c.name << " texel " << i;
      EXPECT_EQ(h.rgba[i * 4 + 3], 255) << c.name << ": opaque stays opaque";
    }
  }
}

}  // namespace
