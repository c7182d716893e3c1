// PickPoint: one point of the level's chain of stages, on the trigger object the taxi drives into.
// At a pick-up it sends its waiting passengers to the taxi; at a drop-off it lets its passengers
// out and, at the last point, completes the level. The controller moves the chain on through
// activateNextPoint on the point of its current stage (GameManager::pickdrop).
#pragma once

#include "engine/core/Array.h"
#include "engine/core/Script.h"

namespace game {

class PickPoint : public engine::Script {
  TAXI_COMPONENT(PickPoint)

 public:
  engine::Array<engine::Ref<engine::SceneObject>> passengers;  // each with a PassengerMovement
  engine::Ref<engine::SceneObject> nextpoint;      // the next stage; empty at the end of the chain
  engine::Ref<engine::SceneObject> deactiveObj;    // this point's own stage
  engine::Ref<engine::SceneObject> endArrows;      // switched on when the chain moves past here
  engine::Ref<engine::SceneObject> deactiveArrow;  // switched off when this point completes
  engine::Ref<engine::Transform> dropTarget;       // where dropped passengers walk to
  bool isComplete = false;                         // the drop-off here completes the level

  // The point that stands for a stage: the first PickPoint on `stage` or, depth first, on its
  // active descendants. Null when there is none.
  static PickPoint* findOn(engine::SceneObject& stage);

  void onEnable() override;  // registers the stage with the controller each time it is switched on

  void activateNextPoint();
  void pickPessanger(engine::Ref<engine::Transform> target);
  void dropPessanger(engine::Ref<engine::Transform> target);
  void callComplete();

 private:
  // A drop-off's message asks the chain to move on twice (see activateNextPoint). These count
  // the requests that are still on their way and are not meant for the point they will reach.
  int requestsOnTheWay_ = 0;   // sent by this point's drop-off messages, beyond the one it takes
  int requestsToLetPass_ = 0;  // handed over by the point before this one
  bool passed_ = false;        // the chain has moved past this point
  engine::Ref<PickPoint> successor_;
  void handOver();
  void letPass(int requests);

  static constexpr int kRequestsPerDrop = 2;
};

}  // namespace game
