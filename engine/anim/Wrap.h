// wrapPeriod: std::fmod(x, period) to the last bit, at a fraction of its cost.
//
// Looping animation and angle wrapping take a remainder every frame, often several per object.
// The library's float remainder works bit by bit through the exponent difference; here the
// quotient comes from one double division instead, and for quotients below 2^28 its whole part
// is always the true one: a float x that is not a multiple of the period lies at least one of
// the period's ulps, 2^-24 of a period, from every multiple, while the double division is off by
// at most 2^28 * 2^-53 = 2^-25. Then q * period (28 bits by 24) and x - q * period are exact in
// double, and the true remainder of two floats is itself a float, so nothing is ever rounded.
// Anything else (NaN, an infinity, a period that is not positive, a huge quotient) goes to
// std::fmod.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

inline float wrapPeriod(float x, float period) {
  const float a = std::fabs(x);
  if (a < period) return x;  // its own remainder (fmod keeps the sign of zero, as this does)
  const double p = period;
  const double ratio = static_cast<double>(a) / p;
  if (!(period > 0.f) || !(ratio < 268435456.0)) return std::fmod(x, period);
  const double r = static_cast<double>(a) - static_cast<double>(static_cast<int32_t>(ratio)) * p;
  return std::copysign(static_cast<float>(r), x);
}

// An angle in degrees brought into [-180, 180).
inline float wrapDegrees(float a) {
  a = wrapPeriod(a + 180.f, 360.f);
  if (a < 0.f) a += 360.f;
  return a - 180.f;
}

}  // namespace engine
