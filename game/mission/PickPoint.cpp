#include "game/mission/PickPoint.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "game/mission/GameManager.h"
#include "game/mission/PassengerMovement.h"
#include "game/mission/PlayerCollision.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(PickPoint) {
  d.field("passengers", &PickPoint::passengers);
  d.field("nextpoint", &PickPoint::nextpoint);
  d.field("deactiveObj", &PickPoint::deactiveObj);
  d.field("endArrows", &PickPoint::endArrows);
  d.field("deactiveArrow", &PickPoint::deactiveArrow);
  d.field("dropTarget", &PickPoint::dropTarget);
  d.field("isComplete", &PickPoint::isComplete);
  d.op("activateNextPoint", &PickPoint::activateNextPoint);
  d.op("callComplete", &PickPoint::callComplete);
}

namespace {
PickPoint* findBelow(engine::SceneObject& o) {
  for (auto& child : o.children()) {
    if (!child->activeSelf()) continue;
    if (auto* p = child->getComponent<PickPoint>()) return p;
    if (auto* p = findBelow(*child)) return p;
  }
  return nullptr;
}
}  // namespace

PickPoint* PickPoint::findOn(engine::SceneObject& stage) {
  if (auto* p = stage.getComponent<PickPoint>()) return p;
  return findBelow(stage);
}

void PickPoint::onEnable() {
  // The chain has reached this point (again): whatever it counted on an earlier visit is over.
  requestsOnTheWay_ = 0;
  requestsToLetPass_ = 0;
  passed_ = false;
  successor_.reset();
  guard([&] {
    if (deactiveObj) GameManager::instance->pickdrop = deactiveObj;
  });
}

// Moving the chain on. A pick-up asks once per passenger that reaches the taxi; a drop-off's
// message asks twice, 2.5 s and 4 s after it opens (driving camera back, then message closed).
// The first of those moves the chain past the drop-off; the second would reach the point that
// the first one switched on and move past it too, so the player would find the stage they are
// driving to gone, arrows and all, before ever reaching it. So the requests are counted: each
// drop-off message here owes two, the one that moves the chain on is the drop-off's own, and the
// rest are handed to the next point, which lets that many go by. A message opened after the
// chain has moved on (a delayed drop from driving in again) hands both of its requests along.
// A pick-up's requests are not counted: each arriving passenger moves the chain on once more.
void PickPoint::activateNextPoint() {
  guard([&] {
    if (requestsToLetPass_ > 0) {
      --requestsToLetPass_;  // meant for the drop-off before this point
      return;
    }
    if (requestsOnTheWay_ > 0) --requestsOnTheWay_;
    if (!nextpoint) return;
    deactiveObj->setActive(false);
    nextpoint->setActive(true);  // its point registers the new stage in this call
    handOver();
    endArrows->setActive(true);
    GameManager::instance->player->require<PlayerCollision>().showDefaultCamera();
  });
}

void PickPoint::handOver() {
  auto& stage = GameManager::instance->pickdrop;
  PickPoint* next = stage ? findOn(*stage) : nullptr;
  if (!next || next == this) return;  // the chain did not really move: nothing to hand over
  passed_ = true;
  successor_ = next->ref<PickPoint>();
  const int owed = requestsOnTheWay_;
  requestsOnTheWay_ = 0;
  next->letPass(owed);
}

void PickPoint::letPass(int requests) {
  if (requests <= 0) return;
  if (passed_ && successor_) {
    successor_->letPass(requests);
    return;
  }
  requestsToLetPass_ += requests;
}

void PickPoint::pickPessanger(engine::Ref<engine::Transform> target) {
  // A passenger that cannot start ends the loop: the ones after it keep waiting.
  guard([&] {
    for (auto& p : passengers) p->require<PassengerMovement>().startMovement(target);
  });
}

void PickPoint::dropPessanger(engine::Ref<engine::Transform> target) {
  guard([&] {
    GameManager& gm = *GameManager::instance;
    // Counted before the message opens: after the level is complete the message asks for the
    // first time inside activateFadeDrop.
    if (passed_ && successor_)
      successor_->letPass(kRequestsPerDrop);
    else
      requestsOnTheWay_ += kRequestsPerDrop;
    gm.activateFadeDrop();
    for (auto& p : passengers) {
      engine::Transform& t = p->transform();
      t.setPosition(target->position());
      t.setEulerAngles(target->eulerAngles());
      p->setActive(true);
      p->require<PassengerMovement>().startMovementDrop(dropTarget);
    }
    if (isComplete) {
      gm.isComplete = true;
      schedule(&PickPoint::callComplete, 2.0);
      deactiveArrow->setActive(false);
    }
  });
}

void PickPoint::callComplete() {
  guard([&] { GameManager::instance->levelCompleted(); });
}

}  // namespace game
