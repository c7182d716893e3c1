// Type descriptors: what the scene loader, the automation driver and the debug views know of a
// component class. Each class declares its fields and operations once:
//
//   class soundManager : public engine::Script {
//     TAXI_COMPONENT(soundManager)
//    public:
//     ...
//   };
//   TAXI_DESCRIBE(soundManager) {
//     d.staticField("instance", &soundManager::instance);
//     d.field("btnclick", &soundManager::btnclick);
//     d.op("bgSoundVolume", &soundManager::bgSoundVolume);
//   }
//
// and is listed once in its module's registration function (types().add<soundManager>()).
//
// This header names the JSON type only (json_fwd.hpp), so that every script's header stays light;
// the describer and the field traits, which read and write JSON values, are in Describe.h, which
// the source file holding TAXI_DESCRIBE includes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/TypeMacros.h"

namespace engine {

using json = nlohmann::json;

enum class ArgKind { none, integer, real, boolean, text };
const char* argKindName(ArgKind k);

// The one optional argument of an operation bound to a button or called by the driver.
struct OpArg {
  ArgKind kind = ArgKind::none;
  long long i = 0;
  double f = 0;
  bool b = false;
  std::string s;
  // Converts a scene value or a driver word to the kind an operation takes; error text on mismatch.
  static std::optional<std::string> fromJson(const json& v, ArgKind want, OpArg& out);
  static std::optional<std::string> fromWord(const std::string& word, ArgKind want, OpArg& out);
  json toJson() const;
};

// Resolves references while a scene is built; unresolved ones are warnings, never faults.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  virtual std::shared_ptr<SceneObject> resolve(const std::string& ref, SceneObject& self) = 0;
  virtual void warn(const std::string& message) = 0;
  // The scene file the component being loaded was read from (what asset paths in it are found
  // against); empty for a scene built in code.
  virtual std::filesystem::path file() const { return {}; }
};

struct FieldInfo {
  std::string name;
  std::string kind;  // shown in errors: "int", "object", "array of AudioSource", ...
  bool isStatic = false;
  std::function<std::optional<std::string>(const json&)> validate;
  std::function<void(Component&, const json&, FieldContext&)> load;  // null for static fields
  std::function<json(const Component*)> read;
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::none;
  std::function<void(Component&, const OpArg&)> invoke;
};

struct TypeInfo {
  std::string name;
  bool isScript = false;
  std::function<std::shared_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  // A check of the content a component's fields name (a model file, say) as its scene file is
  // read: the field at fault and the reason, nothing when all is well. Null for most types.
  struct ContentFault {
    std::string field, reason;
  };
  std::function<std::optional<ContentFault>(const json& fields, const std::filesystem::path& file)>
      checkContent;
  // For a loader that builds only some of its scene's deferred includes (see SceneFile.h): the
  // references, among its fields, of those to build, chosen before any script wakes. Null for
  // most types.
  std::function<std::vector<std::string>(const json& fields, Engine& engine)> choosesIncludes;
  const FieldInfo* field(const std::string& n) const;
  const OpInfo* op(const std::string& n) const;
};

class TypeRegistry {
 public:
  template <class C>
  void add() {
    add(C::staticType());
  }
  void add(const TypeInfo& t) { types_[t.name] = &t; }
  const TypeInfo* find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
  }
  const std::map<std::string, const TypeInfo*>& all() const { return types_; }

 private:
  std::map<std::string, const TypeInfo*> types_;
};

// The process-wide registry of component classes.
TypeRegistry& types();
// Registers core's own component (Transform). Each engine folder registers its own components
// the same way (registerUiTypes, registerAnimTypes, ...); the game calls them all.
void registerCoreTypes();

// The description of an object the driver prints: {path, active, text?, interactable?, ...}.
json describeObject(const SceneObject* o, const Component* first = nullptr);

}  // namespace engine
