#include "game/mission/GameManager.h"

namespace game {

engine::Ref<GameManager> GameManager::instance;

TAXI_DESCRIBE(GameManager) {
  d.staticField("instance", &GameManager::instance);
  d.field("player", &GameManager::player);
}

void GameManager::onCreate() {
  // Every controller registers at creation, so the level's points can find it when they switch on.
  instance = ref<GameManager>();
}

}  // namespace game
