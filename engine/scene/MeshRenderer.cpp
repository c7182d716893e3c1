#include "engine/scene/MeshRenderer.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {

constexpr const char* kMainTexture = "_MainTex";

}  // namespace

TAXI_DESCRIBE(MeshRenderer) {
  d.enumField("mesh", &MeshRenderer::mesh,
              {{"box", MeshKind::box},
               {"cylinder", MeshKind::cylinder},
               {"plane", MeshKind::plane},
               {"sphere", MeshKind::sphere},
               {"capsule", MeshKind::capsule},
               {"custom", MeshKind::custom}});
  d.field("vertices", &MeshRenderer::vertices);
  d.field("indices", &MeshRenderer::indices);
  d.field("normals", &MeshRenderer::normals);
  d.field("color", &MeshRenderer::color);
  d.field("texture", &MeshRenderer::texture);
  d.field("textureOffset", &MeshRenderer::textureOffset);
  d.field("textureScale", &MeshRenderer::textureScale);
  d.field("emission", &MeshRenderer::emission);
  d.field("castShadow", &MeshRenderer::castShadow);
  d.field("static", &MeshRenderer::isStatic);
}

void MeshRenderer::setTextureOffset(const std::string& property, glm::vec2 offset) {
  if (property == kMainTexture) {
    textureOffset = offset;
    return;
  }
  if (Engine::exists())
    Engine::current().logError("[render] '" + object().path() + "': no texture property '" +
                               property + "'");
}

glm::vec2 MeshRenderer::getTextureOffset(const std::string& property) const {
  return property == kMainTexture ? textureOffset : glm::vec2(0.f);
}

void MeshRenderer::describe(nlohmann::json& out) const {
  out["color"] = FieldTraits<Color>::read(color);
}

}  // namespace engine
