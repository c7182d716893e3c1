/*
 * Steps a fractional read position through interleaved 16-bit frames, blending two neighbours for
 * each output frame; the caller's cursor carries the position between calls, so consecutive
 * buffers join up.
 */
#include "engine/audio/Resample.h"

#include <algorithm>
#include <cmath>

namespace engine {

void resample(const int16_t* clip, std::size_t clipFrames, int channels, bool loop, double pitch,
              ResampleCursor& cursor, int16_t* out, std::size_t outFrames) {
  const std::size_t ch = std::size_t(std::max(channels, 1));
  const double length = double(clipFrames);
  for (std::size_t i = 0; i < outFrames; ++i) {
    int16_t* frame = out + i * ch;
    if (clipFrames == 0 || cursor.ended) {
      std::fill(frame, frame + ch, int16_t(0));
      continue;
    }
    if (cursor.frame >= length) {
      if (!loop) {
        cursor.ended = true;
        std::fill(frame, frame + ch, int16_t(0));
        continue;
      }
      // A remainder, not one subtraction: a large pitch can overshoot by several lengths. In a
      // 4-frame clip, 10.5 becomes 2.5.
      cursor.frame = std::fmod(cursor.frame, length);
    }
    const std::size_t a = std::size_t(cursor.frame);
    // The frame after the last is the first again for a loop, and the last itself otherwise.
    const std::size_t b = a + 1 < clipFrames ? a + 1 : (loop ? 0 : a);
    // At 2.25, a is 2 and t is 0.25: three quarters of frame 2 plus one quarter of frame b.
    const double t = cursor.frame - double(a);
    for (std::size_t c = 0; c < ch; ++c) {
      const double v = double(clip[a * ch + c]) * (1.0 - t) + double(clip[b * ch + c]) * t;
      frame[c] = int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    cursor.frame += pitch;
  }
}

}  // namespace engine
