#include "game/Registration.h"

#include "engine/core/Type.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderTypes.h"
#include "engine/vehicle/Vehicle.h"
#include "game/ads/Ads_Manager.h"
#include "game/ads/NoVideoNotice.h"
#include "game/ads/inHouseAds.h"
#include "game/core/AnalyticsManager.h"
#include "game/core/Levelloading.h"
#include "game/core/soundManager.h"
#include "game/core/splashLoading.h"
#include "game/mission/GameManager.h"
#include "game/playground/playgroundPanel.h"

namespace game {

void registerTypes() {
  engine::registerEngineTypes();
  engine::registerPhysicsTypes();
  engine::registerVehicleTypes();
  engine::registerRenderTypes();
  auto& t = engine::types();
  t.add<soundManager>();
  t.add<AnalyticsManager>();
  t.add<splashLoading>();
  t.add<Levelloading>();
  t.add<GameManager>();
  t.add<playgroundPanel>();
  t.add<Ads_Manager>();
  t.add<inHouseAds>();
  t.add<NoVideoNotice>();
}

}  // namespace game
