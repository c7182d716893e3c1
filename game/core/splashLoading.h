// splashLoading: the first scene's start-up. Enables the ad service 0.3 s after launch and loads
// the main menu (scene list position 1) in the background after 3 s, whatever the ads are doing.
#pragma once

#include "engine/core/Script.h"

namespace game {

class splashLoading : public engine::Script {
  TAXI_COMPONENT(splashLoading)

 public:
  engine::Ref<engine::SceneObject> ads;  // carries the ad service, stored disabled

  void onSceneStart() override;
  void callAds();
  void loadMain();
};

}  // namespace game
