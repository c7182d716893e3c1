/*
 * Adds the UI component types to the shared type registry, one call per widget class.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/Type.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

namespace engine {

void registerUiTypes() {
  auto& t = types();
  t.add<TextLabel>();
  t.add<Image>();
  t.add<Button>();
  t.add<Canvas>();
  t.add<UIRect>();
}

}  // namespace engine
