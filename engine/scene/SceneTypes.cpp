#include "engine/scene/SceneTypes.h"

#include "engine/core/Type.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Lighting.h"
#include "engine/scene/MeshRenderer.h"

namespace engine {

void registerSceneTypes() {
  auto& t = types();
  t.add<Camera>();
  t.add<MeshRenderer>();
  t.add<DirectionalLight>();
  t.add<SceneLighting>();
}

}  // namespace engine
