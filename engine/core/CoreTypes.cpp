/*
 * Adds Transform to the set of types that types() returns.
 */
#include "engine/core/Object.h"
#include "engine/core/Type.h"

namespace engine {

void registerCoreTypes() { types().add<Transform>(); }

}  // namespace engine
