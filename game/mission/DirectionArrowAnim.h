// DirectionArrowAnim: scrolls a guidance arrow's texture along its surface so it looks as if it
// runs, by the running game time.
#pragma once

#include "engine/core/Script.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class DirectionArrowAnim : public engine::Script {
  TAXI_COMPONENT(DirectionArrowAnim)

 public:
  float scrollSpeed = 0.5f;  // texture widths per second of game time

  void onSceneStart() override;
  void onFrame() override;

 private:
  engine::Ref<engine::MeshRenderer> rend;  // the arrow's own renderer, taken at the scene start
};

}  // namespace game
