// MeshRenderer: a shape drawn with a material (colour, texture, texture offset and tiling).
//
// Every renderer owns its material: changing one renderer's colour or texture offset (a scrolling
// road, an arrow) never changes another's, even when they name the same texture. Renderers marked
// static are merged by the renderer into shared buffers and must not move; the merge is redone
// when the set of static renderers or their materials change.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Type.h"
#include "engine/scene/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
  TAXI_COMPONENT(MeshRenderer)

 public:
  MeshKind mesh = MeshKind::box;
  // A mesh given as data (mesh "custom"): positions, three indices per triangle, and optionally
  // one normal per vertex. Drawn from both sides, since data may wind either way.
  Array<glm::vec3> vertices;
  Array<int> indices;
  Array<glm::vec3> normals;

  Color color{1.f, 1.f, 1.f, 1.f};  // multiplies the texture; alpha below 1 blends
  std::string texture;              // PNG under assets/, empty for plain colour
  glm::vec2 textureOffset{0.f};     // the main texture's offset, in texture repeats
  glm::vec2 textureScale{1.f};      // the main texture's tiling

  // How much of it glows, whatever the light: 1 for a lamp. The texture's alpha says which of its
  // texels glow (a night facade's lit windows), so a glowing renderer is never blended by it.
  float emission = 0.f;

  bool castShadow = false;  // a soft blob on the ground below (cars, people)
  bool isStatic = false;    // "static" in scene files: never moves, merged with its kind

  // The main texture is the only texture property a material has ("_MainTex"); other names are
  // refused with a log line, so a typo in a script shows.
  void setTextureOffset(const std::string& property, glm::vec2 offset);
  glm::vec2 getTextureOffset(const std::string& property) const;

  void describe(nlohmann::json& out) const override;
};

}  // namespace engine
