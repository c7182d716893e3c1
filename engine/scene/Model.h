// Model: a mesh made in a modelling tool or a content script, read from a glTF 2.0 binary (.glb)
// through the tinygltf loader, for MeshRenderers that name it ("model": "models/car_taxi.glb",
// optionally "node": "Wheel0" for one part of it).
//
// Files use glTF's own axes (right-handed, +Y up, the front facing +Z, so +X is the model's left);
// the engine's world is mirrored from that (see Mesh.h), so reading turns X round, which keeps a
// model's left on the left and its front faces in front. Each node carrying a mesh becomes a part
// with its mesh in the node's own frame (a wheel centred on its hub) and its place in the model;
// the whole model is every part at its place. Colours are the vertices' COLOR_0 times the
// material's base colour. Nothing here touches GL.
//
// Models are found in the content folder's assets/, beside the scenes/ folder the naming scene file
// is in, as textures are. A file read once is kept (by path, size and time) for every renderer that
// names it; loadModel() may be called from the background scene load.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Mesh.h"

namespace engine {

struct ModelPart {
  std::string name;
  glm::mat4 place{1.f};  // the node's frame in the model's, engine axes
  MeshData mesh;         // in the node's own frame
  bool twoSided = false;
};

struct Model {
  std::vector<ModelPart> parts;
  MeshData whole;  // every part at its place
  bool twoSided = false;
  const ModelPart* part(const std::string& name) const;  // null when there is none of that name
  std::size_t triangleCount() const { return whole.triangleCount(); }
};

// Reads a glTF 2.0 binary held in memory; the reason when it cannot make a model of it.
std::optional<std::string> readModel(const std::vector<unsigned char>& bytes, Model& out);

// The file a scene's model path names: under assets/ beside the nearest scenes/ folder holding
// `sceneFile` ("models/a.glb" and "assets/models/a.glb" are the same file).
std::filesystem::path modelFile(const std::filesystem::path& sceneFile, const std::string& name);

// The model in `file`, read once and kept; null with the reason in `error` when it is missing or
// cannot be read. Thread-safe.
std::shared_ptr<const Model> loadModel(const std::filesystem::path& file, std::string& error);

}  // namespace engine
