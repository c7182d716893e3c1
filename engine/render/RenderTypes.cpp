/*
 * Adds the four component types to the registry that types() returns, with one add call for each
 * type.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/Type.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

void registerRenderTypes() {
  auto& t = types();
  t.add<Camera>();
  t.add<MeshRenderer>();
  t.add<DirectionalLight>();
  t.add<SceneLighting>();
}

}  // namespace engine
