// SavedInt: bringing a sum computed in 64 bits back into a saved integer's range.
//
// Balances and counters are read as 32-bit ints and raised or lowered by grants and prices; the
// sum is taken in 64 bits and refused here, rather than wrapped, when it no longer fits: the
// caller's guarded step then ends before anything is shown or written.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Errors.h"

namespace game {

inline int32_t toSavedInt(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw engine::ScriptError(std::to_string(value) + " does not fit a saved integer");
  return static_cast<int32_t>(value);
}

}  // namespace game
