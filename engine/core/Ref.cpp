/*
 * Reads a SceneObject's name, which Ref.h alone, knowing no members, can't.
 */
#include "engine/core/Ref.h"

#include "engine/core/Object.h"

namespace engine::detail {

std::string destroyedName(const SceneObject& o) { return " '" + o.name + "'"; }

}  // namespace engine::detail
