// Easing curves shared by tweens and keyframed animation: how a value moves from its start to its
// end over a normalised time 0..1.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class Ease {
  linear,
  easeIn,  // quadratic
  easeOut,
  easeInOut,
  inCubic,
  outCubic,
  inOutCubic,
  inSine,
  outSine,
  inOutSine,
  inBack,   // pulls back before it goes
  outBack,  // overshoots the end, then settles
  inOutBack,
  outBounce,
  outElastic,
};

// Eased progress for t in 0..1 (clamped). Every curve starts at 0 and ends at 1; the back and
// elastic ones leave 0..1 on the way.
float ease(Ease e, float t);

// How far a value eased between two keys can stray, as a multiple of the larger of the two (in
// size): 1 for the curves that stay within 0..1, more for those that overshoot (back, elastic).
float easeSpread(Ease e);

// The names scene files use, in declaration order.
const std::vector<std::pair<std::string, Ease>>& easeNames();
std::optional<Ease> easeByName(const std::string& name);

}  // namespace engine
