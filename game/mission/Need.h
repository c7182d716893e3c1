// need<T>: a component the level's scripts cannot do without. Throws MissingReference naming the
// object and the type when it is absent, so the operation's guard drops the step with a line
// that says what the scene lacks.
#pragma once

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/core/TypeName.h"

namespace game {

template <class T>
T& need(const engine::SceneObject& o) {
  if (auto* c = o.getComponent<T>()) return *c;
  throw engine::MissingReference("'" + o.path() + "' has no " +
                                 std::string(engine::shortTypeName<T>()));
}

}  // namespace game
