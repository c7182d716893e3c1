// SceneBuilder: the pieces of a scene description that tests write as JSON, an object, a
// component and a position, in the form engine::parseScene reads.
//
//   node("Car", true, {with("RigidBody"), with("Tween", {{"duration", 0.5}})}, {node("Wheel")})
//   at(node("Point"), {0, 0, 5})
#pragma once

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace testsupport {

// An object with its components and children; a tag only when one is given.
inline nlohmann::json node(const std::string& name, bool active = true,
                           nlohmann::json components = nlohmann::json::array(),
                           nlohmann::json children = nlohmann::json::array(),
                           const std::string& tag = "") {
  nlohmann::json o = {
      {"name", name}, {"active", active}, {"components", components}, {"children", children}};
  if (!tag.empty()) o["tag"] = tag;
  return o;
}

// A component of the type with its fields.
inline nlohmann::json with(const char* type, nlohmann::json fields = nlohmann::json::object()) {
  return {{"type", type}, {"fields", fields}};
}

// The object placed at p.
inline nlohmann::json at(nlohmann::json o, glm::vec3 p) {
  o["transform"]["position"] = {p.x, p.y, p.z};
  return o;
}

}  // namespace testsupport
