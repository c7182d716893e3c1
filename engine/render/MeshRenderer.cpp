/*
 * Registers MeshRenderer's members under the field names its data uses, and answers texture offset
 * calls made by property name. Plain members go through the descriptor's own field support, while
 * the two glm::vec2 ones get a hand-built FieldInfo that checks, loads and reads them as JSON.
 * Both offset accessors know a single property name and treat others as unknown.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Engine.h"

namespace engine {

namespace {

constexpr const char* kMainTexture = "_MainTex";

// Two numbers [x, y]; glm::vec2 has no field trait of its own since only materials use it.
FieldInfo vec2Field(const char* name, glm::vec2 MeshRenderer::*member) {
  FieldInfo f;
  f.name = name;
  f.kind = "vector2";
  f.validate = [](const json& v) -> std::optional<std::string> {
    // Exactly two numbers pass: [1, 2, 3] and [1, "2"] are both refused.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      return std::string("expected two numbers [x, y]");
    return std::nullopt;
  };
  // Checks nothing itself, so the value must have passed validate first, and the component must
  // really be a MeshRenderer.
  f.load = [member](Component& c, const json& v, FieldContext&) {
    static_cast<MeshRenderer&>(c).*member = {v[0].get<float>(), v[1].get<float>()};
  };
  f.read = [member](const Component* c) {
    const glm::vec2 v = static_cast<const MeshRenderer*>(c)->*member;
    return json::array({v.x, v.y});
  };
  return f;
}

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
  d.custom(vec2Field("textureOffset", &MeshRenderer::textureOffset));
  d.custom(vec2Field("textureScale", &MeshRenderer::textureScale));
  d.field("castShadow", &MeshRenderer::castShadow);
  d.field("static", &MeshRenderer::isStatic);
}

void MeshRenderer::setTextureOffset(const std::string& property, glm::vec2 offset) {
  if (property == kMainTexture) {
    textureOffset = offset;
    return;
  }
  // An unknown name leaves the offset unchanged; without an engine there is no log to tell.
  if (Engine::exists())
    Engine::current().logError("[render] '" + object().path() + "': no texture property '" +
                               property + "'");
}

glm::vec2 MeshRenderer::getTextureOffset(const std::string& property) const {
  // An unknown name reads as zero, silently, just like an offset of zero.
  return property == kMainTexture ? textureOffset : glm::vec2(0.f);
}

void MeshRenderer::describe(nlohmann::json& out) const {
  out["color"] = FieldTraits<Color>::read(color);
}

}  // namespace engine
