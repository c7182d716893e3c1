/*
 * Turns normalised time into eased progress and ties each curve to its scene name. ease() clamps
 * its input first, so the formulas in its switch can rely on 0..1. easeSpread() names the
 * overshooting curves by hand and easeByName() searches the table easeNames() builds, so a new
 * curve has to be considered in all three places.
 */
#include "engine/anim/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Four arcs of one parabola, shifted so that neighbours meet at 1, the level the value bounces
// off. As n = d * d, the first arc reaches 1 at t = 1 / d. At t = 2 / d the second has t = 0.5 / d
// and gives 0.25 + 0.75 = 1 again.
float bounceOut(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float ease(Ease e, float t) {
  constexpr float pi = std::numbers::pi_v<float>;
  constexpr float back = 1.70158f;
  t = std::clamp(t, 0.f, 1.f);
  switch (e) {
    case Ease::linear:
      return t;
    case Ease::easeIn:
      return t * t;
    case Ease::easeOut:
      return 1.f - (1.f - t) * (1.f - t);
    case Ease::easeInOut:
      return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t);
    case Ease::inCubic:
      return t * t * t;
    case Ease::outCubic:
      return 1.f - std::pow(1.f - t, 3.f);
    case Ease::inOutCubic:
      return t < 0.5f ? 4.f * t * t * t : 1.f - 4.f * std::pow(1.f - t, 3.f);
    case Ease::inSine:
      return 1.f - std::cos(t * pi / 2.f);
    case Ease::outSine:
      return std::sin(t * pi / 2.f);
    case Ease::inOutSine:
      return 0.5f - 0.5f * std::cos(t * pi);
    case Ease::inBack:
      return t * t * ((back + 1.f) * t - back);
    case Ease::outBack: {
      const float u = t - 1.f;
      return 1.f + u * u * ((back + 1.f) * u + back);
    }
    case Ease::inOutBack: {
      // Each half is drawn at half height; the larger factor keeps its dip near 0.1, as in inBack.
      constexpr float b = back * 1.525f;
      if (t < 0.5f) return 2.f * t * t * ((b + 1.f) * 2.f * t - b);
      const float u = 2.f * t - 2.f;
      return 0.5f * (u * u * ((b + 1.f) * u + b) + 2.f);
    }
    case Ease::outBounce:
      return bounceOut(t);
    case Ease::outElastic:
      // At t = 1 the formula would still be 2^-10 * 0.5 too high, about 1.0005, so the ends bypass
      // it.
      if (t <= 0.f || t >= 1.f) return t;
      return std::pow(2.f, -10.f * t) * std::sin((t * 10.f - 0.75f) * (2.f * pi / 3.f)) + 1.f;
  }
  return t;
}

float easeSpread(Ease e) {
  // a * (1 - u) + b * u is at most (|1 - u| + |u|) times the larger of |a| and |b|: 1 for u in
  // 0..1; the back curves go 0.1 outside it, the elastic one 0.38 above (2 holds them all).
  switch (e) {
    // For the elastic peak, u = 1.38, the sum is 0.38 + 1.38 = 1.76.
    case Ease::inBack:
    case Ease::outBack:
    case Ease::inOutBack:
    case Ease::outElastic:
      return 2.f;
    default:
      return 1.f;
  }
}

const std::vector<std::pair<std::string, Ease>>& easeNames() {
  static const std::vector<std::pair<std::string, Ease>> names{
      {"linear", Ease::linear},         {"easeIn", Ease::easeIn},
      {"easeOut", Ease::easeOut},       {"easeInOut", Ease::easeInOut},
      {"inCubic", Ease::inCubic},       {"outCubic", Ease::outCubic},
      {"inOutCubic", Ease::inOutCubic}, {"inSine", Ease::inSine},
      {"outSine", Ease::outSine},       {"inOutSine", Ease::inOutSine},
      {"inBack", Ease::inBack},         {"outBack", Ease::outBack},
      {"inOutBack", Ease::inOutBack},   {"outBounce", Ease::outBounce},
      {"outElastic", Ease::outElastic},
  };
  return names;
}

// The match is exact, case included; an unknown name gives nullopt.
std::optional<Ease> easeByName(const std::string& name) {
  for (auto& [n, e] : easeNames())
    if (n == name) return e;
  return std::nullopt;
}

}  // namespace engine
