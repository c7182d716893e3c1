#include "game/mission/Levelloading.h"

#include <limits>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "game/core/SavedKeys.h"
#include "game/mission/GameManager.h"

namespace game {

using engine::guard;

engine::Ref<Levelloading> Levelloading::instance;

namespace {

// The level that onSceneStart will switch on: the saved one, or the first value that it will
// write when there is none. Nothing when it is outside the array (onSceneStart fails then).
std::vector<std::string> chosenLevel(const engine::json& fields, engine::Engine& engine) {
  const auto levels = fields.find("Levels");
  if (levels == fields.end() || !levels->is_array()) return {};
  const auto& state = engine.savedState();
  const long long level =
      saved::level.exists(state) ? saved::level.get(state) : saved::level.firstValue().value_or(0);
  if (level < 1 || level > static_cast<long long>(levels->size())) return {};
  const auto& ref = (*levels)[static_cast<std::size_t>(level - 1)];
  if (!ref.is_string()) return {};
  return {ref.get<std::string>()};
}

}  // namespace

TAXI_DESCRIBE(Levelloading) {
  d.staticField("instance", &Levelloading::instance);
  d.field("Levels", &Levelloading::Levels);
  d.field("Players", &Levelloading::Players);
  d.field("startCubes", &Levelloading::startCubes);
  d.field("currentplayer", &Levelloading::currentplayer);
  d.field("currentlevel", &Levelloading::currentlevel);
  d.op("loadPlayers", &Levelloading::loadPlayers);
  // The level scene holds every level as a deferred include: only the saved level's content is
  // built, before any script wakes, so a game of many levels starts one as fast as a game of few.
  // The others stay empty objects of their names, switched off as the scene stores them.
  d.choosesIncludes(chosenLevel);
}

void Levelloading::onCreate() { instance = ref<Levelloading>(); }

void Levelloading::onSceneStart() {
  // One guard around every step: a saved level or car outside the arrays stops the set-up there.
  guard([&] {
    auto& state = object().engine().savedState();
    // The menu writes both before it loads a level; these only cover a scene started without it.
    saved::level.giveFirstValue(state);
    saved::player.giveFirstValue(state);
    // In 64 bits: the smallest saved int has no 32-bit predecessor. That level has no index to
    // keep, so it fails here like any other level outside the array.
    const long long index = static_cast<long long>(saved::level.get(state)) - 1;
    if (index < std::numeric_limits<int>::min())
      throw engine::IndexOutOfRange("saved level " + std::to_string(index + 1) + " has no index");
    currentlevel = static_cast<int>(index);
    Levels[currentlevel]->setActive(true);
    loadPlayers();
  });
}

void Levelloading::loadPlayers() {
  guard([&] {
    currentplayer = saved::player.get(object().engine().savedState());
    // The saved index itself, not index - 1: "player" is 0-based, "level" is 1-based.
    engine::SceneObject& car = *Players[currentplayer];
    engine::Transform& start = *startCubes[currentlevel];
    // Placed before it is switched on, so the car is first seen at the start marker.
    car.transform().setPosition(start.position());
    car.transform().setEulerAngles(start.eulerAngles());
    car.setActive(true);
    GameManager::instance->player = car.ref();
  });
}

}  // namespace game
