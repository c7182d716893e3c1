// Registers anim/'s components (Animator, Tween) with the type registry, so scene files can name
// them. Safe to call more than once.
#pragma once

namespace engine {

void registerAnimTypes();

}  // namespace engine
