// Crowd: switches on the level's share of the city's crowd. The scenery holds a pool of walkers
// (CrowdWalker objects, generated switched off, each on its pavement loop); a level says how many
// it uses (`count`) and the crowd, at the scene's start, switches on that many of them, picked and
// spread along their loops by `seed`, so that every run of a level has the same crowd doing the
// same things. The rest of the pool stays off.
#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Ref.h"
#include "engine/core/Script.h"

namespace game {

class Crowd : public engine::Script {
  TAXI_COMPONENT(Crowd)

 public:
  engine::Ref<engine::SceneObject> pool;  // its children are the walkers
  int count = 0;
  int seed = 1;
  // Above 0 (with `around`: the level's start and stages): the walkers whose loop comes
  // within this many metres of those places, or of anything in them (points, arrows), are
  // switched on before any farther one, so that a big district's crowd walks the streets the
  // player drives, not blocks never seen.
  engine::Array<engine::Ref<engine::SceneObject>> around;
  float nearRoute = 0.f;

  // Switches on `count` of the pool's walkers, picked and placed by `seed`, and the rest off;
  // the scene's start does it once. The same count and seed give the same crowd.
  void switchOn();
  // Switches every walker of the pool off: the streets empty, for a drive that needs them so.
  void park();
  // How many of the pool's walkers are on.
  int walking() const;

  void onSceneStart() override;

 private:
  uint32_t next();
  uint32_t state_ = 1;
};

}  // namespace game
