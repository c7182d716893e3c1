// GameScript: the base of the game's scripts that read the saved state, look at the network or
// ask the ad service for a rewarded video: the menu, the level's controller and the two daily
// reward screens. It holds those steps once, and the two scene controllers' focus handling, so
// every screen does them the same way.
//
// The engine knows nothing of ads or of the game's saved keys, so none of this is engine::Script's.
// Each step throws engine::MissingReference like any scene access (no ad service running, say),
// and the calling operation's guard decides what the failure ends. Main loop only.
#pragma once

#include "engine/core/Script.h"
#include "game/ads/VideoCondition.h"

namespace engine {
class SavedState;
}

namespace game {

class GameScript : public engine::Script {
 protected:
  // The saved state of the engine running this script.
  engine::SavedState& state() const;
  // The device reports a network connection: a screen offers videos and links only then.
  bool online() const;
  // Writes the reward wanted into the ad service's pending reward and asks it for a video. No
  // answer comes back: the reward arrives later through the ad service's routes, or not at all.
  static void requestVideo(VideoCondition condition);
  // A scene controller's answer to a focus change. Out of focus, all audio pauses and game time
  // stops (time scale 0); back in focus, game time runs again and audio resumes only while
  // "sound" is 1: sound switched off keeps the pause the settings set on purpose.
  void followFocus(bool hasFocus);
};

}  // namespace game
