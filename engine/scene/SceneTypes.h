// Registers the scene's drawing components (Camera, MeshRenderer, DirectionalLight, SceneLighting)
// with the type registry, so scene files can name them. Safe to call more than once.
#pragma once

namespace engine {

void registerSceneTypes();

}  // namespace engine
