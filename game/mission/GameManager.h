// GameManager: the level scene's controller, reached by the scene's scripts through `instance`.
// The level loader hands it the active car in `player`; the level flow builds on this class.
#pragma once

#include "engine/core/Script.h"

namespace game {

class GameManager : public engine::Script {
  TAXI_COMPONENT(GameManager)

 public:
  static engine::Ref<GameManager> instance;

  engine::Ref<engine::SceneObject> player;  // the active car; set by the level loader

  void onCreate() override;
};

}  // namespace game
