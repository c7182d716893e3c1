// taxicalling: a trigger volume near waiting passengers; the taxi driving in plays their hail.
#pragma once

#include "engine/core/Script.h"

namespace game {

class taxicalling : public engine::Script {
  TAXI_COMPONENT(taxicalling)

 public:
  bool isFemale = false;  // which of the sound service's two calls plays

  void onTriggerEntry(engine::Collider& other) override;
};

}  // namespace game
