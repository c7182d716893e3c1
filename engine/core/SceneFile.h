// Scene files: JSON descriptions of object trees, read into a SceneDesc (which can happen off the
// main loop) and then built into live objects on the main loop.
//
// {
//   "scene": "GamePlay",
//   "objects": [
//     { "name": "Loader", "tag": "", "active": true, "id": "loader",
//       "transform": { "position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1] },
//       "components": [ { "type": "Levelloading", "enabled": true,
//                         "fields": { "Levels": ["Levels/Level1", "#level2"] } } ],
//       "children": [ { "include": "levels/level1.json" } ] }
//   ]
// }
//
// References are a path from the top ("Levels/Level1"), relative to the carrying object
// ("./Body", "../Sibling", ".." its parent) or an id ("#level2"). A reference to an object that
// does not exist is not a fault of the file: the field stays empty and the scripts' guards deal
// with it. An include inserts the objects of another file (a file holding {"objects": [...]}) in
// its place; the include entry may also set "name", "active" and "transform" of a single included
// object, and "fields": {"Type": {"field": value}} over the fields of that object's first
// component of each type (a prefab placed with its own references). An include marked
// "deferred": true (with the "name" its object goes by) is read only when a loader chooses it:
// until then it is an empty object of that name, active flag and transform, so references to it
// bind as ever; the builder reads the chosen ones (TypeInfo::choosesIncludes) before it fills in
// any reference and before any script wakes, so a scene of many levels builds only the one
// played. A deferred include holds one object. Any file may carry
// "generated": a text saying which tool wrote it; the loader reads nothing from it. Anything else
// that is wrong refuses the file with "path: place: reason": a number its field's type cannot
// hold among others. Children nest at most 64 levels (counted across includes), includes 16
// levels and JSON values 512 levels.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

struct TypeInfo;

struct ComponentDesc {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  nlohmann::json fields = nlohmann::json::object();
  std::string place;           // "file: /objects/0/components/1", for warnings at build time
  std::filesystem::path file;  // the file the fields came from, for the asset paths they name
};

// What a deferred include needs to be read later as if in its place.
struct DeferredInclude {
  nlohmann::json entry;                          // the include entry, less "deferred"
  std::filesystem::path from;                    // the file holding it
  std::string place;                             // its place there
  int depth = 0;                                 // children lists above it
  std::vector<std::filesystem::path> including;  // the files including it, for loops and depth
};

struct ObjectDesc {
  std::string name, tag, id;
  bool active = true;
  glm::vec3 position{0.f}, rotation{0.f}, scale{1.f};
  // `rotation` (degrees) as the quaternion the transform takes, worked out as the file is read.
  glm::quat orientation{1.f, 0.f, 0.f, 0.f};
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
  std::shared_ptr<const DeferredInclude> deferred;  // set for a deferred include's stand-in
};

struct SceneDesc {
  std::string name;
  std::filesystem::path file;
  std::vector<ObjectDesc> objects;
};

// Reads and checks a scene file with its includes. Throws SceneFileError.
SceneDesc loadSceneFile(const std::filesystem::path& file);
// Checks an already parsed document; includes are looked up next to `file`.
SceneDesc parseScene(const nlohmann::json& doc, const std::filesystem::path& file);

// The scene list file: {"scenes": [{"name": "Startup", "file": "startup.json"}, ...]}.
std::vector<SceneEntry> loadSceneList(const std::filesystem::path& file);

// Builds the objects of a description (not yet in play: the engine runs their lifecycle).
std::vector<std::shared_ptr<SceneObject>> instantiateScene(Engine& engine, const SceneDesc& desc);

}  // namespace engine
