// The pitch resampler on a buffer: a raised pitch shortens each period by as much, a loop wraps
// without a seam, a one-shot ends in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/Resample.h"

namespace {

using engine::resample;
using engine::ResampleCursor;

// Stereo frames of a sine `period` frames long, the right channel the left inverted.
std::vector<int16_t> sine(std::size_t frames, double period) {
  std::vector<int16_t> s(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v =
        int16_t(std::lround(20000 * std::sin(2 * std::numbers::pi * double(i) / period)));
    s[2 * i] = v;
    s[2 * i + 1] = int16_t(-v);
  }
  return s;
}

// Frames per period of the left channel, from the rising zero crossings.
double periodOf(const std::vector<int16_t>& s) {
  std::vector<std::size_t> rises;
  for (std::size_t i = 1; i < s.size() / 2; ++i)
    if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) rises.push_back(i);
  if (rises.size() < 2) return 0;
  return double(rises.back() - rises.front()) / double(rises.size() - 1);
}

TEST(Resample, EachPeriodTakesAsManyFewerFramesAsThePitchIsHigher) {
  const auto clip = sine(4000, 100);
  for (double pitch : {0.5, 1.0, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(pitch);
    ResampleCursor cursor;
    std::vector<int16_t> out(2 * 1000);
    resample(clip.data(), 4000, 2, true, pitch, cursor, out.data(), 1000);
    EXPECT_NEAR(periodOf(out), 100 / pitch, 0.5);
    EXPECT_NEAR(cursor.frame, 1000 * pitch, 1e-6) << "the place in the clip moves on by pitch";
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(out[2 * i + 1], -out[2 * i]) << i;
  }
}

TEST(Resample, ALoopWrapsWithoutASeamAndAOneShotEndsInSilence) {
  const auto clip = sine(400, 100);  // four whole periods: a seamless loop
  ResampleCursor loop;
  std::vector<int16_t> out(2 * 1000);
  // Written in uneven pieces, as the mixer asks for them.
  for (std::size_t at = 0; at < 1000; at += 250)
    resample(clip.data(), 400, 2, true, 2.0, loop, out.data() + 2 * at, 250);
  EXPECT_NEAR(periodOf(out), 50, 0.5) << "the same period across every wrap";
  for (std::size_t i = 1; i < 1000; ++i)
    ASSERT_LT(std::abs(out[2 * i] - out[2 * (i - 1)]), 2600) << "no jump at frame " << i;
  EXPECT_FALSE(loop.ended);

  ResampleCursor once;
  resample(clip.data(), 400, 2, false, 2.0, once, out.data(), 1000);
  EXPECT_TRUE(once.ended);
  EXPECT_NE(out[2 * 140], 0) << "the clip plays";
  for (std::size_t i = 200; i < 1000; ++i) ASSERT_EQ(out[2 * i], 0) << "silence after its end";
}

}  // namespace
