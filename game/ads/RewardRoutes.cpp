/*
 * Keeps one callable per reward in a table indexed by the enum's number: set fills a slot, route
 * copies it out and runs it, and an empty slot means unbound.
 */
#include "game/ads/RewardRoutes.h"

#include <array>

#include "engine/core/Errors.h"

namespace game {

namespace {

constexpr std::size_t kCount = 10;  // none .. skipLevel

std::array<RewardRoutes::Route, kCount>& routes() {
  static std::array<RewardRoutes::Route, kCount> r;
  return r;
}

// Slot 0 stays empty because none is refused: 9 passes, while 0, 10 and -1 do not, so set ignores
// them and bound says false.
bool inTable(VideoCondition c) {
  const auto i = static_cast<int32_t>(c);
  return i > 0 && i < static_cast<int32_t>(kCount);
}

}  // namespace

void RewardRoutes::set(VideoCondition c, Route route) {
  if (inTable(c)) routes()[static_cast<std::size_t>(c)] = std::move(route);
}

void RewardRoutes::clear(VideoCondition c) { set(c, nullptr); }

void RewardRoutes::clearAll() {
  for (auto& r : routes()) r = nullptr;
}

bool RewardRoutes::bound(VideoCondition c) {
  return inTable(c) && routes()[static_cast<std::size_t>(c)] != nullptr;
}

bool RewardRoutes::route(VideoCondition c) noexcept {
  if (!bound(c)) return false;
  return engine::guard([&] {
    Route r = routes()[static_cast<std::size_t>(c)];  // a routine may rebind while it runs
    r();
  });
}

}  // namespace game
