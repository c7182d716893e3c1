// Resample: plays a clip's frames back at another rate, for the sources with a pitch.
//
// The mixer has no playback rate of its own, so the backend writes each pitched channel's output
// itself from the decoded clip: `pitch` source frames go by for every frame written (2 is an
// octave up and twice as fast), read between frames by straight-line interpolation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

struct ResampleCursor {
  double frame = 0.0;  // where in the clip the next output frame reads, in source frames
  bool ended = false;  // a one-shot read past its end: silence from here on
};

// Fills `outFrames` frames of `out` (interleaved, `channels` a frame) from `clip`, which holds
// `clipFrames` frames of the same layout, moving `cursor` on by `pitch` a frame. A looping clip
// wraps from its last frame to its first without a seam; a one-shot's frames past its end are
// silence.
void resample(const int16_t* clip, std::size_t clipFrames, int channels, bool loop, double pitch,
              ResampleCursor& cursor, int16_t* out, std::size_t outFrames);

}  // namespace engine
