#include "game/mission/PlayerCollision.h"

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Describe.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Widgets.h"
#include "engine/vehicle/CarAudio.h"
#include "game/mission/GameManager.h"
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
  guard([&] { rumble(contact); });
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
      contact.other->require<engine::Animator>().setTrigger("Dead");
      GameManager::instance->levelFailed(GameManager::FailReason::pedestrianHit);
      // The taxi makes no further contacts: one pedestrian ends the level once.
      object().require<engine::Collider>().setEnabled(false);
    }
  });
}

// One pulse a contact: a crash (as hard as the car's sounds call one) shakes long and hard, a hit
// on an obstacle or a pedestrian briefly; a graze of anything else not at all.
void PlayerCollision::rumble(const engine::Contact& contact) {
  const auto* audio = object().getComponent<engine::CarAudio>();
  engine::Platform& platform = object().engine().platform();
  if (audio && audio->isCrash(contact.impulse))
    platform.vibrate(kCrashPulseMs, 1.f);
  else if (contact.otherTag == "Fail" || contact.otherTag == "Civilian")
    platform.vibrate(kHitPulseMs, 0.6f);
}

void PlayerCollision::camAnimPlay() {
  guard([&] {
    maincamera->require<engine::Camera>().setEnabled(false);
    camanim->setActive(true);
    auto& anim = camanim->require<engine::Animator>();
    anim.setEnabled(true);
    anim.play("playerPickupCam");
  });
}

void PlayerCollision::showDefaultCamera() {
  guard([&] {
    camanim->setActive(false);
    maincamera->require<engine::Camera>().setEnabled(true);
  });
}

// A point tagged "Pick" or "Drop" without a PickPoint ends here: the car stays stopped.
void PlayerCollision::movePickPassanger() {
  guard([&] { collided->require<PickPoint>().pickPessanger(taxiPoint); });
}

void PlayerCollision::moveDropPassanger() {
  guard([&] { collided->require<PickPoint>().dropPessanger(taxiPoint); });
}

}  // namespace game
