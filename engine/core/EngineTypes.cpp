/*
 * Adds the engine's built-in component types, from transform and audio to UI and animation, to the
 * shared registry that types() returns.
 */
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/audio/Audio.h"
#include "engine/core/Type.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

namespace engine {

void registerEngineTypes() {
  auto& t = types();
  t.add<Transform>();
  t.add<AudioSource>();
  t.add<TextLabel>();
  t.add<Image>();
  t.add<Button>();
  t.add<Canvas>();
  t.add<UIRect>();
  t.add<Animator>();
  t.add<Tween>();
}

}  // namespace engine
