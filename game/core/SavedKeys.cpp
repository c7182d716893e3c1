#include "game/core/SavedKeys.h"

#include <algorithm>
#include <limits>

#include "engine/core/Errors.h"
#include "engine/store/SavedState.h"
#include "engine/store/StoredDate.h"

namespace game::saved {

int32_t IntKey::get(const engine::SavedState& state) const { return state.getInt(name_); }
bool IntKey::set(engine::SavedState& state, int32_t value) const {
  return state.setInt(name_, value);
}
int32_t IntKey::add(engine::SavedState& state, int64_t delta) const {
  // A delta beyond any 32-bit distance saturates all the same; held there, the sum cannot overflow.
  constexpr int64_t kFar = int64_t{1} << 33;
  const int32_t sum = saturate(int64_t{get(state)} + std::clamp(delta, -kFar, kFar));
  set(state, sum);
  return sum;
}
int32_t IntKey::saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
bool IntKey::exists(const engine::SavedState& state) const { return state.hasKey(name_); }
bool IntKey::giveFirstValue(engine::SavedState& state) const {
  if (!first_ || state.hasKey(name_)) return false;
  state.setInt(name_, *first_);
  return true;
}

std::string TextKey::get(const engine::SavedState& state) const { return state.getText(name_); }
bool TextKey::set(engine::SavedState& state, const std::string& value) const {
  return state.setText(name_, value);
}
bool TextKey::exists(const engine::SavedState& state) const { return state.hasKey(name_); }

int64_t DateKey::ticks(const engine::SavedState& state) const {
  return engine::StoredDate::parse(get(state));
}
bool DateKey::setTicks(engine::SavedState& state, int64_t utcTicks) const {
  return set(state, engine::StoredDate::format(utcTicks));
}

namespace {
// A negative index would put a sign into the key; no car or offer has one, so it fails the
// caller's guarded step like an index outside an array.
std::string indexed(const char* prefix, int n) {
  if (n < 0) throw engine::IndexOutOfRange(std::string(prefix) + std::to_string(n) + " is no key");
  return engine::SavedState::indexed(prefix, n);
}
}  // namespace

IntKey car(int n) {
  // Only car 0 carries a first value: giveFirstValue on car(0) writes 1 under "car0" when absent,
  // while on car(2) it writes nothing and returns false.
  return IntKey(indexed("car", n), n == 0 ? std::optional<int32_t>(1) : std::nullopt);
}
IntKey AdcountCars(int n) { return IntKey(indexed("AdcountCars", n)); }
// Each call builds a new key object, yet an equal n gives the same name and so the same stored
// counter.
IntKey Adcount(int n) { return IntKey(indexed("Adcount", n)); }

}  // namespace game::saved
