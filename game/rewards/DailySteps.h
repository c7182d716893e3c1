// DailySteps: the small steps the two daily reward screens (DailyReward, the seven-day calendar,
// and DailyRewardReward, the day reward popup) share: the present moment and the local-date
// rule, disabling the watch control, and paying coins into the saved balance and the menu's coin
// display. The network check and the video request are GameScript's, as for every screen.
//
// Each step throws on a missing reference (engine::MissingReference) like any scene access, so
// the calling operation's guard, or the lack of one, decides what a failure ends. Main loop only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "game/menu/DailyScreens.h"

namespace engine {
class Engine;
class SavedState;
}  // namespace engine

namespace game::daily {

// The present moment as UTC ticks, the form a stored date holds.
int64_t presentTicks(engine::Engine& e);

// Two moments (UTC ticks) fall on the same local calendar date under the device's offset now in
// force. Any difference counts as a new date, forwards or backwards, however many days apart.
bool sameLocalDate(engine::Engine& e, int64_t utcTicksA, int64_t utcTicksB);

// The watch control's button stops taking presses (asked for a video without a network).
void disableButton(const engine::Ref<engine::SceneObject>& control);

// The child at `index` of `parent`; throws engine::IndexOutOfRange when it has fewer.
engine::SceneObject& childAt(engine::SceneObject& parent, int index);

// The menu's question to a daily screen (DailyScreens.h): the `dailyrewardPanel` of the screen
// registered in Screen::instance at the moment of asking is showing; none registered: it is not.
template <class Screen>
dailyscreens::PanelShowing panelShowing() {
  return [] {
    const auto& screen = Screen::instance;
    return screen && screen->dailyrewardPanel && screen->dailyrewardPanel->activeInHierarchy();
  };
}

// A screen's coin amount at position `day` (day - 1 of the week) of its table; throws
// engine::IndexOutOfRange outside it.
template <std::size_t N>
int coinsAt(const std::array<int, N>& table, int day) {
  if (day < 0 || day >= static_cast<int>(N))
    throw engine::IndexOutOfRange("no coin amount at position " + std::to_string(day));
  return table[static_cast<std::size_t>(day)];
}

// Adds `amount` to the saved "coins" (held at the top of the saved range rather than wrapped),
// writes it back, then shows the new balance in the menu's coin display.
void payCoins(engine::SavedState& state, int amount);

}  // namespace game::daily
