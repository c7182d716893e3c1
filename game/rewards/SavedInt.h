// SavedInt: bringing a sum computed in 64 bits back into a saved integer's range.
//
// Balances and counters are read as 32-bit ints and raised or lowered by grants and prices; the
// sum is taken in 64 bits and held at the ends of the range, rather than wrapped, when it no
// longer fits: a balance at the top stays the largest balance instead of turning negative.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace game {

inline int32_t clampToSavedInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace game
