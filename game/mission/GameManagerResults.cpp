// The level's end and what it pays: completion with its stars, coins and progress, failure, the
// way on to the next level (the cross-promotion panel after the last one), and the three rewarded
// videos of the result and pause panels with the routines the ad service routes their rewards to.
#include <cstdint>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/scene/Camera.h"
#include "engine/store/SavedState.h"
#include "game/ads/Ads_Manager.h"
#include "game/core/AnalyticsManager.h"
#include "game/core/SavedKeys.h"
#include "game/menu/MainMenu.h"
#include "game/mission/CameraRotate.h"
#include "game/mission/GameManager.h"
#include "game/mission/Levelloading.h"
#include "game/mission/PlayerCollision.h"
#include "game/mission/timer.h"

namespace game {

using engine::guard;

int GameManager::levelCount() {
  if (MainMenu::totalLevels > 0) return MainMenu::totalLevels;
  // The menu never ran (a level scene started on its own): the levels this scene holds.
  if (Levelloading::instance) return Levelloading::instance->Levels.size();
  return 0;
}

// ---------------------------------------------------------------- completion

// A level completes once: driving out of the last drop-off and back in lets the passengers out
// again, but pays nothing and logs nothing. The controls stay hidden, as completion left them.
void GameManager::levelCompleted() {
  if (completed_) {
    guard([&] { controlPanel->setActive(false); });
    return;
  }
  completed_ = true;
  guard([&] {
    giveStars();
    controlPanel->setActive(false);
    congratsPanel->setActive(true);
    levelcompleteaudio->play();
    currentlyPlayedLevel = saved::level.get(state());
    // The last level pays nothing and has no next level to open.
    if (currentlyPlayedLevel < levelCount()) {
      // Progress and pay are saved together or not at all.
      state().transaction([&] {
        if (saved::Levels.get(state()) < currentlyPlayedLevel)
          saved::Levels.set(state(), currentlyPlayedLevel);
        saved::coins.add(state(), 100);
      });
    }
    schedule(&GameManager::callCompletePanel, 4);
  });
  guard([&] { AnalyticsManager::Instance->levelCompleteAnalytics(); });
}

// Few hits or much time left earn all three stars; the count is only shown, never saved.
void GameManager::giveStars() {
  guard([&] {
    const int hits = player->require<PlayerCollision>().failIndex;
    const float left = timer::instance->timeLeft;
    if (hits < 2 || left > 50) {
      star1->color = star2->color = star3->color = starYellow;
    } else if (hits < 3 || left > 30) {
      star1->color = star2->color = starYellow;
    } else {
      star1->color = starYellow;
    }
  });
}

// Behind either result panel the city carries on, dimmed by the panel's backdrop, seen from a
// camera that circles the taxi. It starts where the player's view was, so the picture does not
// jump, and it comes first in the scene, so it takes the view from any camera still drawing.
void GameManager::orbitTheTaxi() {
  if (orbitCam->activeSelf()) return;  // already circling: a level that fails after it completes
  orbitCam->require<CameraRotate>().target = player;
  if (const engine::Camera* view = engine::Camera::drawing(object().engine())) {
    engine::Transform& t = orbitCam->transform();
    t.setPosition(view->object().transform().position());
    t.setRotation(view->object().transform().rotation());
    // A low-end device keeps the shorter view distance its driving camera was given.
    orbitCam->require<engine::Camera>().farClip = view->farClip;
  }
  orbitCam->setActive(true);
}

void GameManager::callCompletePanel() {
  guard([&] { orbitTheTaxi(); });
  guard([&] {
    followCam->setActive(false);
    completePanel->setActive(true);
    totaltxtC->text = std::to_string(saved::coins.get(state()));
    congratsPanel->setActive(false);
  });
}

// ---------------------------------------------------------------- failure

const char* GameManager::failReasonText(FailReason why) {
  switch (why) {
    case FailReason::timeIsUp:
      return "TIME IS UP";
    case FailReason::tooManyHits:
      return "TOO MANY HITS";
    case FailReason::pedestrianHit:
      return "YOU HIT A PEDESTRIAN";
  }
  return "";
}

void GameManager::levelFailed(FailReason why) {
  guard([&] {
    if (reasonGiven_) return;
    failReasonTxt->text = failReasonText(why);
    reasonGiven_ = true;
  });
  levelFailed();
}

void GameManager::levelFailed() {
  // The countdown ends with the level, however it failed: a level lost in a collision would
  // otherwise fail again behind its fail panel when the countdown ran out.
  guard([&] { timer::instance->stopTime(); });
  guard([&] {
    stopPlayer();
    failimg->setActive(true);
    levelfailaudio->play();
    schedule(&GameManager::callFailPanel, 3);
  });
  guard([&] { AnalyticsManager::Instance->levelFailAnalytics(); });
}

void GameManager::callFailPanel() {
  guard([&] { orbitTheTaxi(); });
  guard([&] {
    failPanel->setActive(true);
    totaltxtF->text = std::to_string(saved::coins.get(state()));
  });
}

// ---------------------------------------------------------------- next level

void GameManager::nextLevel() {
  guard([&] {
    loadingPanel->setActive(true);
    schedule(&GameManager::NextLoad, 5);
  });
}

// After the last level there is nothing to load: the promotion panel goes up over the loading one.
void GameManager::NextLoad() {
  guard([&] {
    click();
    const int level = saved::level.get(state());
    if (level == levelCount()) {
      promoFullPanel->setActive(true);
      return;
    }
    saved::level.add(state(), 1);
    object().engine().loadScene("GamePlay");
  });
}

// ---------------------------------------------------------------- rewarded videos

void GameManager::get500CoinsByAds() {
  guard([&] {
    if (online()) requestVideo(VideoCondition::is500coinsbyAd);
  });
}

void GameManager::get2xCoinsByAds() {
  guard([&] {
    if (online()) requestVideo(VideoCondition::is2xcoinsbyAd);
  });
  guard([&] { AnalyticsManager::Instance->generalAnalytics("DoubleCoins"); });
}

void GameManager::skipLevelClick() {
  guard([&] {
    if (online()) requestVideo(VideoCondition::skipLevel);
  });
  guard([&] { AnalyticsManager::Instance->generalAnalytics("SkipLevelClick"); });
}

// The reward routines save first: a missing display still leaves the coins or progress saved.
void GameManager::give500coinsreward() {
  guard([&] {
    const std::string balance = std::to_string(saved::coins.add(state(), 500));
    totaltxtP->text = balance;
    totaltxtF->text = balance;
  });
}

void GameManager::give2xcoinsreward() {
  guard([&] { totaltxtC->text = std::to_string(saved::coins.add(state(), 200)); });
}

// A skipped level counts as passed but pays nothing.
void GameManager::skipLevel() {
  guard([&] {
    currentlyPlayedLevel = saved::level.get(state());
    if (currentlyPlayedLevel < levelCount() && saved::Levels.get(state()) < currentlyPlayedLevel)
      saved::Levels.set(state(), currentlyPlayedLevel);
    nextLevel();
  });
}

void GameManager::doubleCoins() {
  guard([&] { saved::coins.add(state(), saved::coins.get(state())); });
}

}  // namespace game
