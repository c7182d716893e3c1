/*
 * Stateless helpers that reach the platform clock, the scene tree, the saved state and the menu; a
 * failure leaves them as an exception, so the caller decides what is skipped.
 */
#include "game/rewards/DailySteps.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/store/SavedState.h"
#include "engine/store/StoredDate.h"
#include "engine/ui/Widgets.h"
#include "game/core/SavedKeys.h"
#include "game/menu/MainMenu.h"

namespace game::daily {

int64_t presentTicks(engine::Engine& e) {
  return engine::StoredDate::ticksFromSystem(e.platform().now());
}

bool sameLocalDate(engine::Engine& e, int64_t utcTicksA, int64_t utcTicksB) {
  // Both moments are read in the zone in force now: a date written in another zone is judged by
  // the wall calendar the player sees today.
  const int offset = e.platform().utcOffsetMinutes();
  // With an offset two hours ahead of UTC, 21:30 and 22:30 UTC on one day read as 23:30 and 00:30,
  // so they count as different dates.
  return engine::StoredDate::localDate(utcTicksA, offset) ==
         engine::StoredDate::localDate(utcTicksB, offset);
}

void disableButton(const engine::Ref<engine::SceneObject>& control) {
  auto* button = control->getComponentInChildren<engine::Button>();
  if (!button) throw engine::MissingReference("'" + control->path() + "' has no Button");
  button->interactable = false;
}

engine::SceneObject& childAt(engine::SceneObject& parent, int index) {
  const auto& children = parent.children();
  if (index < 0 || index >= static_cast<int>(children.size()))
    throw engine::IndexOutOfRange("'" + parent.path() + "' has no child " + std::to_string(index));
  return *children[static_cast<std::size_t>(index)];
}

void payCoins(engine::SavedState& state, int amount) {
  // The right side of the assignment runs first, so the new balance is already saved if the menu
  // or its coin display turns out to be missing.
  MainMenu::instance->coins->text = std::to_string(saved::coins.add(state, amount));
}

}  // namespace game::daily
