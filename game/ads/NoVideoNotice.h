// NoVideoNotice: the short notice a screen shows when it asked for a rewarded video and the player
// got none: no source had one, or the show that was tried failed. The ad service itself says
// nothing; each screen that offers videos carries one of these on its notice panel, calls
// showIfNoVideo() right after its request, and binds the panel's close button to dismiss().
#pragma once

#include "engine/core/Script.h"
#include "engine/ui/Widgets.h"

namespace game {

class NoVideoNotice : public engine::Script {
  TAXI_COMPONENT(NoVideoNotice)

 public:
  static constexpr const char* kText = "No video available right now";

  engine::Ref<engine::SceneObject> panel;  // hidden until needed
  engine::Ref<engine::TextLabel> message;  // optional: given kText when shown

  // After a request: shows the panel when the ad service put nothing on screen. A show still
  // being tried is watched until the SDK says whether it came up; the panel shows if it did not.
  void showIfNoVideo();
  // The close button: hides the panel and drops the pending reward
  // (Ads_Manager.Remove_No_Ad_Panel_arcade).
  void dismiss();

  void onFrame() override;

 private:
  void show();
  bool watching_ = false;  // a show was being tried when the screen asked
};

}  // namespace game
