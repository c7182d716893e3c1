/*
 * Connects a renderer's described fields to the mesh data it draws, chiefly when that data comes
 * from a model. A model arrives either through the loaded "model" field or through setModel, and
 * both only mark the part lookup as stale. The named part is then resolved on the first modelMesh
 * call and remembered, and modelTwoSided relies on that same lookup. Content checking loads the
 * model too, so a bad path or node name is reported against its field.
 */
#include "engine/scene/MeshRenderer.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {

constexpr const char* kMainTexture = "_MainTex";

}  // namespace

// The model field: the path as written, and the model it names read (from the cache the scene
// file's check filled) against the file the component came from.
struct MeshRendererFields {
  // A custom field, because loading it must also fetch the model's data and not just store a
  // string.
  static FieldInfo model() {
    FieldInfo f;
    f.name = "model";
    f.kind = "text";
    f.validate = [](const json& v) { return FieldTraits<std::string>::validate(v); };
    f.load = [](Component& c, const json& v, FieldContext& ctx) {
      auto& r = static_cast<MeshRenderer&>(c);
      r.model = v.get<std::string>();
      // Dropping the old data first means that an empty path or a failed load leaves no model, and
      // modelMesh then returns null. A failure here is only a warning.
      r.modelData_.reset();
      r.partFound_ = false;
      if (r.model.empty()) return;
      std::string error;
      r.modelData_ = loadModel(modelFile(ctx.file(), r.model), error);
      if (!r.modelData_) ctx.warn(error);
    };
    f.read = [](const Component* c) { return json(static_cast<const MeshRenderer*>(c)->model); };
    return f;
  }

  // Returns the first fault found, or nothing when the fields agree. Absent fields count as empty,
  // so a renderer with neither a model nor a node passes.
  static std::optional<TypeInfo::ContentFault> check(const json& fields,
                                                     const std::filesystem::path& file) {
    const std::string model = fields.contains("model") ? fields["model"].get<std::string>() : "";
    const std::string node = fields.contains("node") ? fields["node"].get<std::string>() : "";
    if (model.empty()) {
      if (!node.empty())
        return TypeInfo::ContentFault{"node",
                                      "a node names a part of a model, and no model is given"};
      return std::nullopt;
    }
    std::string error;
    auto data = loadModel(modelFile(file, model), error);
    if (!data) return TypeInfo::ContentFault{"model", error};
    if (!node.empty() && !data->part(node))
      return TypeInfo::ContentFault{"node", "the model '" + model + "' has no node '" + node + "'"};
    return std::nullopt;
  }
};

TAXI_DESCRIBE(MeshRenderer) {
  d.enumField("mesh", &MeshRenderer::mesh,
              {{"box", MeshKind::box},
               {"cylinder", MeshKind::cylinder},
               {"plane", MeshKind::plane},
               {"sphere", MeshKind::sphere},
               {"capsule", MeshKind::capsule},
               {"custom", MeshKind::custom}});
  d.enumField("detail", &MeshRenderer::detail,
              {{"full", MeshDetail::full}, {"low", MeshDetail::low}});
  d.field("vertices", &MeshRenderer::vertices);
  d.field("indices", &MeshRenderer::indices);
  d.field("normals", &MeshRenderer::normals);
  d.custom(MeshRendererFields::model());
  d.field("node", &MeshRenderer::node);
  d.checkContent(&MeshRendererFields::check);
  d.field("color", &MeshRenderer::color);
  d.field("emission", &MeshRenderer::emission);
  d.field("texture", &MeshRenderer::texture);
  d.field("textureOffset", &MeshRenderer::textureOffset);
  d.field("textureScale", &MeshRenderer::textureScale);
  d.field("hideBelowPixels", &MeshRenderer::hideBelowPixels);
  d.field("castShadow", &MeshRenderer::castShadow);
  d.field("static", &MeshRenderer::isStatic);
}

// Only the main texture has an offset; another name changes nothing and is logged with the
// object's path. The log needs a running engine, hence the check before it.
void MeshRenderer::setTextureOffset(const std::string& property, glm::vec2 offset) {
  if (property == kMainTexture) {
    textureOffset = offset;
    return;
  }
  if (Engine::exists())
    Engine::current().logError("[render] '" + object().path() + "': no texture property '" +
                               property + "'");
}

// An unknown property reads as zero, without the error that setting it logs.
glm::vec2 MeshRenderer::getTextureOffset(const std::string& property) const {
  return property == kMainTexture ? textureOffset : glm::vec2(0.f);
}

// The pointer leads into the model this renderer holds, so don't keep it across a reload or
// setModel. Null means no model, or a node the model lacks.
const MeshData* MeshRenderer::modelMesh() const {
  if (!modelData_) return nullptr;
  if (node.empty()) return &modelData_->whole;
  // The part is looked up once: the name and the model do not change after loading.
  if (!partFound_) {
    // A miss is remembered as well, so a wrong name is not searched for again on each call.
    part_ = modelData_->part(node);
    partFound_ = true;
  }
  return part_ ? &part_->mesh : nullptr;
}

bool MeshRenderer::modelTwoSided() const {
  if (!modelData_) return false;
  // Called for its side effect too: it fills part_, which is read below. A node that isn't found
  // falls back to the whole model's flag.
  const MeshData* m = modelMesh();
  if (!m || node.empty()) return modelData_->twoSided;
  return part_ ? part_->twoSided : false;
}

// Replaces the data directly, leaving the "model" path text as it was. The remembered part belongs
// to the previous model, so it is cleared and looked up again on demand.
void MeshRenderer::setModel(std::shared_ptr<const Model> data, const std::string& part) {
  modelData_ = std::move(data);
  node = part;
  partFound_ = false;
  part_ = nullptr;
}

void MeshRenderer::describe(nlohmann::json& out) const {
  out["color"] = FieldTraits<Color>::read(color);
}

}  // namespace engine
