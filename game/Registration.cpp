#include "game/Registration.h"

#include "engine/core/Type.h"
#include "game/core/AnalyticsManager.h"
#include "game/core/Levelloading.h"
#include "game/core/soundManager.h"
#include "game/core/splashLoading.h"
#include "game/mission/GameManager.h"

namespace game {

void registerTypes() {
  engine::registerEngineTypes();
  auto& t = engine::types();
  t.add<soundManager>();
  t.add<AnalyticsManager>();
  t.add<splashLoading>();
  t.add<Levelloading>();
  t.add<GameManager>();
}

}  // namespace game
