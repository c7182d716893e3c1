#include "game/mission/PlayerCollision.h"

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Describe.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Widgets.h"
#include "game/mission/GameManager.h"
#include "game/mission/Need.h"
#include "game/mission/PickPoint.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(PlayerCollision) {
  d.field("taxiPoint", &PlayerCollision::taxiPoint);
  d.field("camanim", &PlayerCollision::camanim);
  d.field("maincamera", &PlayerCollision::maincamera);
  d.field("failIndex", &PlayerCollision::failIndex);
  d.op("camAnimPlay", &PlayerCollision::camAnimPlay);
  d.op("showDefaultCamera", &PlayerCollision::showDefaultCamera);
  d.op("movePickPassanger", &PlayerCollision::movePickPassanger);
  d.op("moveDropPassanger", &PlayerCollision::moveDropPassanger);
}

void PlayerCollision::onTriggerEntry(engine::Collider& other) {
  guard([&] {
    engine::SceneObject& o = other.object();
    if (o.tag == "Pick")
      enterPoint(o, &PlayerCollision::movePickPassanger, 2.7);
    else if (o.tag == "Drop")
      enterPoint(o, &PlayerCollision::moveDropPassanger, 3.0);
  });
}

// Entering the same point again restarts its sequence from here.
void PlayerCollision::enterPoint(engine::SceneObject& point, void (PlayerCollision::*then)(),
                                 double after) {
  GameManager& gm = *GameManager::instance;
  gm.stopPlayer();
  collided = point.ref();
  camAnimPlay();
  schedule(then, after);
  gm.controlPanel->setActive(false);
}

void PlayerCollision::onContact(const engine::Contact& contact) {
  // Hits count whatever state the level is in: after a failure or a completion too.
  guard([&] {
    if (contact.otherTag == "Fail") {
      GameManager& gm = *GameManager::instance;
      ++failIndex;
      // Never below "0": a hit after the fifth (the stopped car can still be run into) would
      // otherwise show a negative number of hits left.
      gm.healthTxt->text = std::to_string(std::max(0, kHitsAllowed - failIndex));
      if (failIndex == kHitsAllowed) {
        gm.levelFailed(GameManager::FailReason::tooManyHits);
        gm.healthTxt->text = "0";
      }
    } else if (contact.otherTag == "Civilian") {
      need<engine::Animator>(*contact.other).setTrigger("Dead");
      GameManager::instance->levelFailed(GameManager::FailReason::pedestrianHit);
      // The taxi makes no further contacts: one pedestrian ends the level once.
      need<engine::Collider>(object()).setEnabled(false);
    }
  });
}

void PlayerCollision::camAnimPlay() {
  guard([&] {
    need<engine::Camera>(*maincamera).setEnabled(false);
    camanim->setActive(true);
    auto& anim = need<engine::Animator>(*camanim);
    anim.setEnabled(true);
    anim.play("playerPickupCam");
  });
}

void PlayerCollision::showDefaultCamera() {
  guard([&] {
    camanim->setActive(false);
    need<engine::Camera>(*maincamera).setEnabled(true);
  });
}

// A point tagged "Pick" or "Drop" without a PickPoint ends here: the car stays stopped.
void PlayerCollision::movePickPassanger() {
  guard([&] { need<PickPoint>(*collided).pickPessanger(taxiPoint); });
}

void PlayerCollision::moveDropPassanger() {
  guard([&] { need<PickPoint>(*collided).dropPessanger(taxiPoint); });
}

}  // namespace game
