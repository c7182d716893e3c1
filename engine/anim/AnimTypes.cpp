/*
 * Adds the animation components to the registry that types() returns, one call each.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/core/Type.h"

namespace engine {

void registerAnimTypes() {
  auto& t = types();
  t.add<Animator>();
  t.add<Tween>();
}

}  // namespace engine
