// Levelloading: the level scene's loader. At the scene start it switches on the saved level and
// puts the saved car at that level's start marker, then hands the car to the level controller.
#pragma once

#include "engine/core/Array.h"
#include "engine/core/Script.h"

namespace game {

class Levelloading : public engine::Script {
  TAXI_COMPONENT(Levelloading)

 public:
  static engine::Ref<Levelloading> instance;

  engine::Array<engine::Ref<engine::SceneObject>> Levels;    // entry i is level number i + 1
  engine::Array<engine::Ref<engine::SceneObject>> Players;   // entry i is garage car index i
  engine::Array<engine::Ref<engine::Transform>> startCubes;  // entry i: start of level i + 1
  int currentplayer = 0;
  int currentlevel = 0;

  void onCreate() override;
  void onSceneStart() override;
  void loadPlayers();
};

}  // namespace game
