#include "game/mission/GameManager.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/store/SavedState.h"
#include "game/ads/Ads_Manager.h"
#include "game/core/AnalyticsManager.h"
#include "game/core/SavedKeys.h"
#include "game/core/soundManager.h"
#include "game/mission/PickPoint.h"
#include "game/mission/PlayerCollision.h"
#include "game/mission/timer.h"

namespace game {

using engine::guard;

engine::Ref<GameManager> GameManager::instance;

TAXI_DESCRIBE(GameManager) {
  d.staticField("instance", &GameManager::instance);

  d.field("followCam", &GameManager::followCam);
  d.field("followCamInner", &GameManager::followCamInner);
  d.field("objectsToDisableInLownEndDevices", &GameManager::objectsToDisableInLownEndDevices);
  d.field("loadingPanel", &GameManager::loadingPanel);
  d.field("pausePanel", &GameManager::pausePanel);
  d.field("completePanel", &GameManager::completePanel);
  d.field("failPanel", &GameManager::failPanel);
  d.field("controlPanel", &GameManager::controlPanel);
  d.field("fadePanel", &GameManager::fadePanel);
  d.field("fadeText", &GameManager::fadeText);
  d.field("congratsPanel", &GameManager::congratsPanel);
  d.field("failimg", &GameManager::failimg);
  d.field("isComplete", &GameManager::isComplete);
  d.field("isPause", &GameManager::isPause);
  d.field("timerTxt", &GameManager::timerTxt);
  d.field("healthTxt", &GameManager::healthTxt);
  d.field("player", &GameManager::player);
  d.field("pickdrop", &GameManager::pickdrop);
  d.field("star1", &GameManager::star1);
  d.field("star2", &GameManager::star2);
  d.field("star3", &GameManager::star3);
  d.field("levelcompleteaudio", &GameManager::levelcompleteaudio);
  d.field("levelfailaudio", &GameManager::levelfailaudio);
  d.field("currentlyPlayedLevel", &GameManager::currentlyPlayedLevel);
  d.field("comingsoonimg", &GameManager::comingsoonimg);
  d.field("totaltxtP", &GameManager::totaltxtP);
  d.field("totaltxtF", &GameManager::totaltxtF);
  d.field("totaltxtC", &GameManager::totaltxtC);
  d.field("promoFullPanel", &GameManager::promoFullPanel);
  d.field("orbitCam", &GameManager::orbitCam);
  d.field("failReasonTxt", &GameManager::failReasonTxt);

  describeSettingsPanel(d);

  d.op("startPlayer", &GameManager::startPlayer);
  d.op("stopPlayer", &GameManager::stopPlayer);
  d.op("startTime", &GameManager::startTime);
  d.op("activateFade", &GameManager::activateFade);
  d.op("deactiveFadePanel", &GameManager::deactiveFadePanel);
  d.op("setDefaultcamera", &GameManager::setDefaultcamera);
  d.op("activateFadeDrop", &GameManager::activateFadeDrop);
  d.op("deactiveFadePanelDrop", &GameManager::deactiveFadePanelDrop);
  d.op("callNextPointDrop", &GameManager::callNextPointDrop);
  d.op("pauseGame", &GameManager::pauseGame);
  d.op("ResumeGame", &GameManager::ResumeGame);
  d.op("restart", &GameManager::restart);
  d.op("RestartLoad", &GameManager::RestartLoad);
  d.op("mainMenu", &GameManager::mainMenu);
  d.op("HomeLoad", &GameManager::HomeLoad);
  d.op("comingSoonShow", &GameManager::comingSoonShow);
  d.op("comingSoonHide", &GameManager::comingSoonHide);

  d.op("levelCompleted", &GameManager::levelCompleted);
  d.op("giveStars", &GameManager::giveStars);
  d.op("callCompletePanel", &GameManager::callCompletePanel);
  d.op("levelFailed", &GameManager::levelFailed);
  d.op("callFailPanel", &GameManager::callFailPanel);
  d.op("nextLevel", &GameManager::nextLevel);
  d.op("NextLoad", &GameManager::NextLoad);
  d.op("get500CoinsByAds", &GameManager::get500CoinsByAds);
  d.op("get2xCoinsByAds", &GameManager::get2xCoinsByAds);
  d.op("skipLevelClick", &GameManager::skipLevelClick);
  d.op("give500coinsreward", &GameManager::give500coinsreward);
  d.op("give2xcoinsreward", &GameManager::give2xcoinsreward);
  d.op("skipLevel", &GameManager::skipLevel);
  d.op("doubleCoins", &GameManager::doubleCoins);
}

void GameManager::onCreate() {
  // Every controller registers at creation, so the level's points can find it when they switch on.
  instance = ref<GameManager>();
}

// ---------------------------------------------------------------- steps shared by the handlers

// A level scene started on its own (--scene GamePlay) has no sound service: it loses the click and
// nothing else, so its buttons still work.
void GameManager::click() {
  if (soundManager::instance) soundManager::instance->onClickButton();
}

void GameManager::setKinematic(bool on) { player->require<engine::RigidBody>().setKinematic(on); }

namespace {

// Plays an object's prepared animation again from its beginning: a Tween, or else an Animator's
// current state.
void restartAnimation(engine::SceneObject& o) {
  if (auto* tween = o.getComponent<engine::Tween>()) return tween->restart();
  if (auto* animator = o.getComponent<engine::Animator>())
    return animator->play(animator->stateName());
  throw engine::MissingReference("'" + o.name + "' has no prepared animation");
}

}  // namespace

void GameManager::showMessage(const char* text) {
  fadePanel->setActive(true);
  fadeText->require<engine::TextLabel>().text = text;
  restartAnimation(*fadePanel);
  restartAnimation(*fadeText);
}

// The chain moves on from the point that stands for the current stage; a stage without an active
// point leaves the chain where it is.
void GameManager::advanceChain() {
  if (!pickdrop) return;
  if (PickPoint* point = PickPoint::findOn(*pickdrop)) point->activateNextPoint();
}

// ---------------------------------------------------------------- level start and focus

void GameManager::onSceneStart() {
  guard([&] {
    if (Ads_Manager::isLowEndDevice) {
      followCamInner->farClip = 200.f;
      for (auto& decoration : objectsToDisableInLownEndDevices) decoration->setActive(false);
    }
    if (soundManager::instance) soundManager::instance->bgSoundVolume(0.5f);
    schedule(&GameManager::startTime, 0.2);
  });
  guard([&] { AnalyticsManager::Instance->levelStartAnalytics(); });
}

// Out of focus the delayed calls, the countdown and the passengers' walks freeze with the game.
void GameManager::onFocus(bool hasFocus) {
  guard([&] { followFocus(hasFocus); });
}

// ---------------------------------------------------------------- car and countdown

void GameManager::startPlayer() {
  guard([&] { setKinematic(false); });
}

void GameManager::stopPlayer() {
  guard([&] { setKinematic(true); });
}

void GameManager::startTime() {
  guard([&] { timer::instance->startTime(); });
}

// ---------------------------------------------------------------- messages

void GameManager::activateFade() {
  guard([&] {
    showMessage("PASSENEGER PICKED!!");
    setDefaultcamera();
    schedule(&GameManager::deactiveFadePanel, 2);
  });
}

void GameManager::deactiveFadePanel() {
  guard([&] {
    startPlayer();
    fadePanel->setActive(false);
    controlPanel->setActive(true);
  });
}

void GameManager::setDefaultcamera() {
  guard([&] {
    player->require<PlayerCollision>().showDefaultCamera();
    advanceChain();
  });
}

void GameManager::activateFadeDrop() {
  guard([&] {
    showMessage("PASSENEGER DROPPED!!");
    if (isComplete) {
      // A drop-off that begins after the level is complete: the car stays stopped.
      setDefaultcamera();
    } else {
      schedule(&GameManager::setDefaultcamera, 2.5);
      startPlayer();
    }
    schedule(&GameManager::deactiveFadePanelDrop, 2);
  });
}

void GameManager::deactiveFadePanelDrop() {
  guard([&] {
    fadePanel->setActive(false);
    schedule(&GameManager::callNextPointDrop, 2);
    controlPanel->setActive(true);
  });
}

void GameManager::callNextPointDrop() {
  guard([&] { advanceChain(); });
}

// ---------------------------------------------------------------- pause

// Game time keeps running while paused: only the car stops and the countdown holds.
void GameManager::pauseGame() {
  guard([&] {
    click();
    pausePanel->setActive(true);
    totaltxtP->text = std::to_string(saved::coins.get(state()));
    isPause = true;
    stopPlayer();
  });
}

// Releases the car whatever it was doing before, also in the middle of a pick-up or drop-off.
void GameManager::ResumeGame() {
  guard([&] {
    click();
    pausePanel->setActive(false);
    isPause = false;
    startPlayer();
  });
}

// ---------------------------------------------------------------- leaving the level

// The click of Restart, Home and Next plays when the load begins, not when the button is pressed.
void GameManager::restart() {
  guard([&] {
    loadingPanel->setActive(true);
    schedule(&GameManager::RestartLoad, 5);
  });
}

void GameManager::RestartLoad() {
  guard([&] {
    click();
    object().engine().loadSceneInBackground("GamePlay");
  });
}

void GameManager::mainMenu() {
  guard([&] {
    loadingPanel->setActive(true);
    schedule(&GameManager::HomeLoad, 7);
  });
}

void GameManager::HomeLoad() {
  guard([&] {
    click();
    object().engine().loadSceneInBackground("MainMenu");
  });
}

void GameManager::comingSoonShow() {
  guard([&] {
    click();
    comingsoonimg->setActive(true);
    schedule(&GameManager::comingSoonHide, 2);
  });
}

void GameManager::comingSoonHide() {
  guard([&] { comingsoonimg->setActive(false); });
}

}  // namespace game
