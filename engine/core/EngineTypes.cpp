#include "engine/audio/Audio.h"
#include "engine/core/Type.h"
#include "engine/ui/Widgets.h"

namespace engine {

void registerEngineTypes() {
  auto& t = types();
  t.add<Transform>();
  t.add<AudioSource>();
  t.add<TextLabel>();
  t.add<Image>();
  t.add<Button>();
}

}  // namespace engine
