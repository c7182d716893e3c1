/*
 * Fills the type registry in two passes, first the engine's packages through their own register
 * functions, then the game's script classes one by one. It then ties each video reward to the
 * method that grants it. A screen writes a VideoCondition into Ads_Manager, and once the video is
 * earned Ads_Manager passes that value to RewardRoutes, which finds the owner through the bindings
 * made here.
 */
#include "game/Registration.h"

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Type.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneTypes.h"
#include "engine/ui/UiTypes.h"
#include "engine/vehicle/Vehicle.h"
#include "game/ads/Ads_Manager.h"
#include "game/ads/NoVideoNotice.h"
#include "game/ads/RewardRoutes.h"
#include "game/ads/inHouseAds.h"
#include "game/core/AnalyticsManager.h"
#include "game/core/soundManager.h"
#include "game/core/splashLoading.h"
#include "game/menu/MainMenu.h"
#include "game/mission/CameraRotate.h"
#include "game/mission/Crowd.h"
#include "game/mission/CrowdWalker.h"
#include "game/mission/DirectionArrowAnim.h"
#include "game/mission/GameManager.h"
#include "game/mission/Levelloading.h"
#include "game/mission/PassengerMovement.h"
#include "game/mission/PickPoint.h"
#include "game/mission/PlayerCollision.h"
#include "game/mission/Traffic.h"
#include "game/mission/TrafficLights.h"
#include "game/mission/firstLesson.h"
#include "game/mission/hudGuide.h"
#include "game/mission/taxicalling.h"
#include "game/mission/timer.h"
#include "game/playground/playgroundPanel.h"
#include "game/rewards/DailyReward.h"
#include "game/rewards/DailyRewardReward.h"

namespace game {

void registerTypes() {
  engine::registerCoreTypes();
  engine::registerUiTypes();
  engine::registerAudioTypes();
  engine::registerAnimTypes();
  engine::registerPhysicsTypes();
  engine::registerVehicleTypes();
  engine::registerSceneTypes();
  // Taken by reference, so the adds below land in the same registry that registerVehicleTypes
  // fills.
  auto& t = engine::types();
  t.add<soundManager>();
  t.add<AnalyticsManager>();
  t.add<splashLoading>();
  t.add<Levelloading>();
  t.add<GameManager>();
  t.add<timer>();
  t.add<PickPoint>();
  t.add<PlayerCollision>();
  t.add<taxicalling>();
  t.add<hudGuide>();
  t.add<firstLesson>();
  t.add<PassengerMovement>();
  t.add<DirectionArrowAnim>();
  t.add<CameraRotate>();
  t.add<CrowdWalker>();
  t.add<Crowd>();
  t.add<TrafficLights>();
  t.add<Traffic>();
  t.add<playgroundPanel>();
  t.add<Ads_Manager>();
  t.add<inHouseAds>();
  t.add<NoVideoNotice>();
  t.add<MainMenu>();
  t.add<DailyReward>();
  t.add<DailyRewardReward>();

  // The menu's rewards: the garage's car video, the store offers, free coins and all cars.
  RewardRoutes::bind(VideoCondition::isUnlockCarAds, MainMenu::instance,
                     &MainMenu::unlockingCarsByAds);
  // The condition is the only link between request and reward, since route() receives nothing
  // else: the asking screen must write the same value that is bound here.
  RewardRoutes::bind(VideoCondition::isCoinsbyAds, MainMenu::instance,
                     &MainMenu::givingAdCoinsReward);
  RewardRoutes::bind(VideoCondition::freeCoins, MainMenu::instance, &MainMenu::rewardedAdvideo);
  RewardRoutes::bind(VideoCondition::unlockallcarad, MainMenu::instance,
                     &MainMenu::unlockallcardrewarded);
  // The daily screens' videos: the calendar's next-day offer and the popup's claim, the latter
  // whichever of the two screens asked for it.
  RewardRoutes::bind(VideoCondition::nextdayReward, DailyReward::instance,
                     &DailyReward::giveSecondDayreward);
  RewardRoutes::bind(VideoCondition::dailyrewarAd, DailyRewardReward::instance,
                     &DailyRewardReward::videowatched);

  // The level's rewards: 500 coins, the doubled level reward and a skipped level.
  RewardRoutes::bind(VideoCondition::is500coinsbyAd, GameManager::instance,
                     &GameManager::give500coinsreward);
  // For example, a screen sets is2xcoinsbyAd and asks for a video; when it is earned,
  // startGiveReward swaps the condition for none, giveReward waits 0.2 s of real time, and route()
  // leads to give2xcoinsreward.
  RewardRoutes::bind(VideoCondition::is2xcoinsbyAd, GameManager::instance,
                     &GameManager::give2xcoinsreward);
  // A video the player skips on the video network does not get here: GetReward_Failed clears the
  // pending condition without routing it.
  RewardRoutes::bind(VideoCondition::skipLevel, GameManager::instance, &GameManager::skipLevel);
}

}  // namespace game
