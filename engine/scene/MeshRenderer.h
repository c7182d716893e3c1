// MeshRenderer: a shape drawn with a material (colour, texture, texture offset and tiling).
//
// Every renderer owns its material: changing one renderer's colour or texture offset (a scrolling
// road, an arrow) never changes another's, even when they name the same texture. Renderers marked
// static are merged by the renderer into shared buffers and must not move; the merge is redone
// when the set of static renderers or their materials change.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Type.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Model.h"

namespace engine {

class MeshRenderer : public Component {
  TAXI_COMPONENT(MeshRenderer)

 public:
  MeshKind mesh = MeshKind::box;
  MeshDetail detail = MeshDetail::full;  // how finely a round shape is cut (Mesh.h)
  // A mesh given as data (mesh "custom"): positions, three indices per triangle, and optionally
  // one normal per vertex. Drawn from both sides, since data may wind either way.
  Array<glm::vec3> vertices;
  Array<int> indices;
  Array<glm::vec3> normals;

  // A model file instead of the shape (Model.h): its path under assets/, and the name of the
  // one part to draw (empty: the whole model). A file that is missing or broken, or a part it
  // does not have, refuses the scene file.
  std::string model;
  std::string node;

  Color color{1.f, 1.f, 1.f, 1.f};  // multiplies the texture; alpha below 1 blends
  std::string texture;              // PNG under assets/, empty for plain colour
  glm::vec2 textureOffset{0.f};     // the main texture's offset, in texture repeats
  glm::vec2 textureScale{1.f};      // the main texture's tiling

  // How much of its colour it gives off itself, 0..1, whatever the light: 1 for a lamp. With a
  // texture, the texture's alpha says which of its texels glow (a night facade's lit windows), so
  // a glowing renderer is never blended by it.
  float emission = 0.f;

  // A moving renderer whose bounds would cover fewer pixels across than this on screen is not
  // drawn (0: always drawn): a crowd's eyes and hands a street away are under a pixel, and their
  // triangles cost the driver the same as near ones.
  float hideBelowPixels = 0.f;

  bool castShadow = false;  // a soft blob on the ground below (cars, people)
  bool isStatic = false;    // "static" in scene files: never moves, merged with its kind

  // The main texture is the only texture property a material has ("_MainTex"); other names are
  // refused with a log line, so a typo in a script shows.
  void setTextureOffset(const std::string& property, glm::vec2 offset);
  glm::vec2 getTextureOffset(const std::string& property) const;

  // The built-in shape it draws (mesh and detail); the box for "custom", which has its own.
  const MeshData& builtin() const { return builtinMesh(mesh, detail); }

  // The model's mesh this renderer draws (its part, or the whole), in the object's frame; null
  // when it names no model. Built from the scene file, or given by setModel().
  const MeshData* modelMesh() const;
  bool modelTwoSided() const;
  const std::shared_ptr<const Model>& modelData() const { return modelData_; }
  void setModel(std::shared_ptr<const Model> data, const std::string& part = "");

  void describe(nlohmann::json& out) const override;

 private:
  friend struct MeshRendererFields;
  std::shared_ptr<const Model> modelData_;
  mutable const ModelPart* part_ = nullptr;
  mutable bool partFound_ = false;
};

}  // namespace engine
