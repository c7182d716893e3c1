// GameManager: the controller of the level scene "GamePlay". One object of the scene carries it;
// every other script of the level reaches it through `instance`.
//
// What it owns: the level start (low-end adaptations, music volume, the countdown 0.2 s later,
// the level-start event), focus, the picked-up and dropped-off messages and the hand-back of the
// driving camera and of the chain of points after each, freezing and releasing the car, the pause
// panel, leaving the level (restart, home, next), completion (once a scene) with its stars and
// coins, failure with its reason on the fail panel, the camera that circles the taxi behind both
// result panels, the three rewarded videos of the result and pause panels, and the level's copy
// of the settings panel.
//
// Who calls it: the scene's buttons ("GameManager.<op>"), the engine (creation, scene start,
// focus, delayed calls), the level loader (`player`), the points and the taxi's contact handler
// (stopPlayer, activateFadeDrop, levelCompleted, levelFailed with its reason, controlPanel,
// healthTxt, isComplete, pickdrop), the passengers (activateFade), the countdown (isComplete,
// isPause, levelFailed with its reason, timerTxt) and the ad service's reward routes
// (give500coinsreward, give2xcoinsreward, skipLevel through `instance`).
//
// Every operation runs its steps under engine::guard: a missing reference ends that operation
// silently and the steps done stay done. The one exception is openSettingPanel, which has no
// catch-all of its own.
//
// The member definitions are split by concern: GameManager.cpp (descriptor, start, focus,
// messages, car, pause, leaving), GameManagerResults.cpp (completion, failure, stars, coins, next
// level, rewarded videos) and GameManagerSettings.cpp (the settings panel).
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Widgets.h"
#include "game/ads/VideoCondition.h"
#include "game/core/GameScript.h"
#include "game/core/SettingsPanel.h"

namespace game {

class GameManager : public GameScript, public SettingsPanel {
  TAXI_COMPONENT(GameManager)

 public:
  using Object = engine::Ref<engine::SceneObject>;
  using Text = engine::Ref<engine::TextLabel>;
  using Picture = engine::Ref<engine::Image>;
  using Sound = engine::Ref<engine::AudioSource>;

  static engine::Ref<GameManager> instance;  // the level scene loaded now; set at creation

  // The stars' colour for a result: red 1, green 0.922, blue 0.016.
  static constexpr engine::Color starYellow{1.f, 0.922f, 0.016f, 1.f};

  Object followCam;  // the car-following camera rig; off once the complete panel shows
  engine::Ref<engine::Camera> followCamInner;  // the camera inside followCam
  engine::Array<Object> objectsToDisableInLownEndDevices;
  Object loadingPanel;
  Object pausePanel;
  Object completePanel;
  Object failPanel;
  Object controlPanel;  // the on-screen driving controls
  Object fadePanel;     // behind the picked-up / dropped-off message; carries a prepared animation
  Object fadeText;      // the message: a TextLabel and a prepared animation
  Object congratsPanel;
  Object failimg;
  bool isComplete = false;  // set when the final drop-off begins; ends the countdown
  bool isPause = false;     // pause or settings panel open; the countdown holds
  Text timerTxt;
  Text healthTxt;
  Object player;    // the active car; set by the level loader
  Object pickdrop;  // the current stage of the chain of points; set by the points
  Picture star1;
  Picture star2;
  Picture star3;
  Sound levelcompleteaudio;
  Sound levelfailaudio;
  int currentlyPlayedLevel = 0;  // the level number being finished
  Object comingsoonimg;
  Text totaltxtP;  // coin totals on the pause, fail and complete panels
  Text totaltxtF;
  Text totaltxtC;
  Object promoFullPanel;  // cross-promotion, shown instead of a level after the last one
  // A camera stored switched off, with CameraRotate: behind the result panels it takes over from
  // the camera the player was looking through and circles the taxi, so the city still shows.
  Object orbitCam;
  Text failReasonTxt;  // under the fail panel's title: why the level was lost
  // settingPanel and the other settings fields come from SettingsPanel.

  void onCreate() override;
  void onSceneStart() override;
  void onFocus(bool hasFocus) override;

  // ---- car, countdown, messages, pause, leaving (GameManager.cpp)
  void startPlayer();
  void stopPlayer();
  void startTime();
  void activateFade();
  void deactiveFadePanel();
  void setDefaultcamera();
  void activateFadeDrop();
  void deactiveFadePanelDrop();
  void callNextPointDrop();
  void pauseGame();
  void ResumeGame();
  void restart();
  void RestartLoad();
  void mainMenu();
  void HomeLoad();
  void comingSoonShow();
  void comingSoonHide();

  // ---- results and rewards (GameManagerResults.cpp)
  void levelCompleted();
  void giveStars();
  void callCompletePanel();
  void levelFailed();
  void callFailPanel();
  void nextLevel();
  void NextLoad();
  void get500CoinsByAds();
  void get2xCoinsByAds();
  void skipLevelClick();
  // Called by the ad service's reward routes once a video has been watched to its end.
  void give500coinsreward();
  void give2xcoinsreward();
  void skipLevel();
  void doubleCoins();

  // ---- settings panel (GameManagerSettings.cpp)
  void initializeSettings();
  void openSettingPanel();  // no catch-all: a failure ends it at that step
  void closeSettingPanel();
  void soundOn();
  void soundOff();
  void buttonControl(bool isSound);
  void steerinControl(bool isSound);
  void tiltControl(bool isSound);
  void setControl(bool steering, bool button, bool tilt, int index);

  // Why a level is lost, as the fail panel says it.
  enum class FailReason { timeIsUp, tooManyHits, pedestrianHit };
  static const char* failReasonText(FailReason why);
  // levelFailed from a path that knows why: the countdown, the fifth obstacle hit, a pedestrian.
  // The panel keeps the reason of the first failure; a later one repeats everything else.
  void levelFailed(FailReason why);

  // Number of levels the results compare against: the menu's count, or, in a level scene that
  // was started without the menu (totalLevels still 0), the entries of the loader's Levels.
  static int levelCount();

 private:
  // Small steps shared by the handlers; each throws on a missing reference.
  void click();
  void showMessage(const char* text);
  void advanceChain();
  void setKinematic(bool on);
  void chooseSteering(const SteeringMode& mode, bool isSound);
  void orbitTheTaxi();
  bool completed_ = false;    // levelCompleted has paid and logged this scene's completion
  bool reasonGiven_ = false;  // failReasonTxt holds the reason of this level's first failure
};

}  // namespace game
