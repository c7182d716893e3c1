/*
 * Adds the scene's component types to the registry that types() returns; another type is added
 * with one more line here.
 */
#include "engine/scene/SceneTypes.h"

#include "engine/core/Type.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Lighting.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/NightLook.h"

namespace engine {

void registerSceneTypes() {
  auto& t = types();
  t.add<Camera>();
  t.add<MeshRenderer>();
  t.add<DirectionalLight>();
  t.add<SceneLighting>();
  t.add<NightLook>();
}

}  // namespace engine
