// Registers ui/'s components (TextLabel, Image, Button, Canvas, UIRect) with the type registry, so
// scene files can name them. Safe to call more than once.
#pragma once

namespace engine {

void registerUiTypes();

}  // namespace engine
