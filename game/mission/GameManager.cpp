#include "game/mission/GameManager.h"

namespace game {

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

  d.op("initializeSettings", &GameManager::initializeSettings);
  d.op("openSettingPanel", &GameManager::openSettingPanel);
  d.op("closeSettingPanel", &GameManager::closeSettingPanel);
  d.op("soundOn", &GameManager::soundOn);
  d.op("soundOff", &GameManager::soundOff);
  d.op("buttonControl", &GameManager::buttonControl);
  d.op("steerinControl", &GameManager::steerinControl);
  d.op("tiltControl", &GameManager::tiltControl);
  // setControl takes four arguments: no button can call it, so it is not listed.
}

void GameManager::onCreate() {
  // Every controller registers at creation, so the level's points can find it when they switch on.
  instance = ref<GameManager>();
}

void GameManager::onSceneStart() {}
void GameManager::onFocus(bool) {}
void GameManager::startPlayer() {}
void GameManager::stopPlayer() {}
void GameManager::startTime() {}
void GameManager::activateFade() {}
void GameManager::deactiveFadePanel() {}
void GameManager::setDefaultcamera() {}
void GameManager::activateFadeDrop() {}
void GameManager::deactiveFadePanelDrop() {}
void GameManager::callNextPointDrop() {}
void GameManager::pauseGame() {}
void GameManager::ResumeGame() {}
void GameManager::restart() {}
void GameManager::RestartLoad() {}
void GameManager::mainMenu() {}
void GameManager::HomeLoad() {}
void GameManager::comingSoonShow() {}
void GameManager::comingSoonHide() {}
void GameManager::levelCompleted() {}
void GameManager::giveStars() {}
void GameManager::callCompletePanel() {}
void GameManager::levelFailed() {}
void GameManager::callFailPanel() {}
void GameManager::nextLevel() {}
void GameManager::NextLoad() {}
void GameManager::get500CoinsByAds() {}
void GameManager::get2xCoinsByAds() {}
void GameManager::skipLevelClick() {}
void GameManager::give500coinsreward() {}
void GameManager::give2xcoinsreward() {}
void GameManager::skipLevel() {}
void GameManager::doubleCoins() {}
void GameManager::initializeSettings() {}
void GameManager::openSettingPanel() {}
void GameManager::closeSettingPanel() {}
void GameManager::soundOn() {}
void GameManager::soundOff() {}
void GameManager::buttonControl(bool) {}
void GameManager::steerinControl(bool) {}
void GameManager::tiltControl(bool) {}
void GameManager::setControl(bool, bool, bool, int) {}
int GameManager::levelCount() { return 0; }

}  // namespace game
