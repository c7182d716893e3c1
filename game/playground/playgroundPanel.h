// playgroundPanel: the driving yard's panel. Switches the run-wide steering mode so each way of
// driving can be tried, and puts the car back at its start.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Script.h"
#include "engine/ui/Widgets.h"

namespace game {

class playgroundPanel : public engine::Script {
  TAXI_COMPONENT(playgroundPanel)

 public:
  engine::Ref<engine::SceneObject> car;
  engine::Ref<engine::TextLabel> modeLabel;

  void onSceneStart() override;
  void setMode(int mode);
  void resetCar();

 private:
  void showMode();
  glm::vec3 start_{0.f};
  float startYaw_ = 0.f;
};

}  // namespace game
