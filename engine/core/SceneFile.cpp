#include "engine/core/SceneFile.h"

#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/Describe.h"
#include "engine/core/Type.h"

namespace engine {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Nesting limits far beyond what any scene needs (the game's deepest nests children 4 levels,
// counted across its includes, includes 1 level and JSON values 13), and well inside what the
// reader's recursion and json's own copies and comparisons (which recurse) take on a thread's
// stack, sanitizers included.
constexpr std::size_t kMaxValueDepth = 512;
// Root objects are at depth 0, so a list at depth 64 is read and one at 65 is refused.
constexpr int kMaxChildDepth = 64;
constexpr std::size_t kMaxIncludeDepth = 16;

// Never returns, which lets callers go on as if the test before it had passed. An empty place
// stands for the document's root and is shown as "/".
[[noreturn]] void fault(const fs::path& file, const std::string& place, const std::string& why) {
  throw SceneFileError(file.string() + ": " + (place.empty() ? "/" : place) + ": " + why);
}

// "line 3, column 7" for a byte offset of a parse error.
std::string lineColumn(const std::string& text, std::size_t offset) {
  int line = 1, col = 1;
  for (std::size_t i = 0; i < text.size() && i + 1 < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The parser's own wording without its "[json.exception.parse_error.101] parse error at line 3,
// column 18: " lead-in: the place is ours already.
std::string parserReason(const json::exception& e) {
  std::string why = e.what();
  // A parse error has its reason after the first ": " that follows "column ". Other json errors
  // have no position and fall through to the cut after "] ", and a text with neither comes back
  // whole.
  if (auto col = why.find("column "); col != std::string::npos) {
    if (auto p = why.find(": ", col); p != std::string::npos) return why.substr(p + 2);
  }
  if (auto p = why.find("] "); p != std::string::npos) return why.substr(p + 2);
  return why;
}

// Builds the document as json::parse would, but knows at each step where in the document it is,
// so a value the parser gives up on (a number beyond what a double holds) is refused at its place.
class DocumentBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  // Keeps references to both arguments, so they must outlive the builder.
  DocumentBuilder(const fs::path& file, const std::string& text) : file_(file), text_(text) {}
  // Leaves the builder without its document: call it once, after the parse has ended.
  json take() { return std::move(root_); }

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(number_integer_t v) { return put(v); }
  bool number_unsigned(number_unsigned_t v) { return put(v); }
  bool number_float(number_float_t v, const string_t&) { return put(v); }
  bool string(string_t& v) { return put(std::move(v)); }
  bool binary(binary_t& v) { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  // Holds until the value arrives. A nested object overwrites it with its own keys, which does no
  // harm, as open() has by then copied the outer key into a label.
  bool key(string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Called by the parser when it gives up. Each path throws, so the parse never goes on after an
  // error and no half-built document is returned. Syntax errors are placed by line and column,
  // since the tree may not tell where they are; others by their path in the tree.
  bool parse_error(std::size_t, const std::string& token, const json::exception& e) {
    if (auto* syntax = dynamic_cast<const json::parse_error*>(&e))
      fault(file_, lineColumn(text_, syntax->byte), parserReason(e));
    if (dynamic_cast<const json::out_of_range*>(&e))
      fault(file_, here(), "number out of range (" + token.substr(0, 32) + ")");
    fault(file_, here(), parserReason(e));
  }

 private:
  // One container whose end has not been read yet; open_ holds them from the root inwards.
  struct Open {
    json* value;
    std::string label;  // "/3" or "/name": where it sits in the container around it
  };

  // The place of the value that comes next.
  std::string here() const {
    // Joins the labels of the open containers and adds the coming value's own. In {"objects": [{},
    // {"x": 1e999}]} the labels are "", "/objects" and "/1", and next() gives "/x", so the place
    // is "/objects/1/x".
    std::string place;
    for (auto& o : open_) place += o.label;
    return open_.empty() ? place : place + next();
  }
  std::string next() const {
    const json& around = *open_.back().value;
    // An array's size is the index its next value will get, so this is right only before that
    // value is added.
    return "/" + (around.is_array() ? std::to_string(around.size()) : key_);
  }

  // Stores the value where the document stands now and returns its address inside the tree, which
  // open() needs to fill a container later.
  json* add(json v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& around = *open_.back().value;
    if (around.is_array()) {
      around.push_back(std::move(v));
      return &around.back();
    }
    json& slot = around[key_];  // a key given twice keeps its last value, as json::parse does
    slot = std::move(v);
    return &slot;
  }
  bool put(json v) {
    add(std::move(v));
    return true;
  }
  // Only the innermost open container grows, so the pointers to the outer ones stay valid.
  bool open(json container) {
    if (open_.size() == kMaxValueDepth)
      fault(file_, here(),
            "values nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
    // Taken before add(): once the container is pushed into an array, the array's size has grown
    // and the label would be one too high.
    std::string label = open_.empty() ? "" : next();
    open_.push_back({add(std::move(container)), std::move(label)});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  const fs::path& file_;
  const std::string& text_;
  json root_;
  std::vector<Open> open_;
  std::string key_;
};

// Callers count on SceneFileError alone: anything else a read runs into (no memory left, a slip
// of ours) still refuses the file by name rather than ending the process.
template <class Read>
auto refusingOthers(const fs::path& file, Read&& read) -> decltype(read()) {
  // The order of the handlers matters. SceneFileError passes untouched, keeping its exact place,
  // and json::exception comes before std::exception, its base, so that its message loses the
  // library's lead-in.
  try {
    return read();
  } catch (const SceneFileError&) {
    throw;
  } catch (const json::exception& e) {
    fault(file, "", parserReason(e));
  } catch (const std::exception& e) {
    fault(file, "", e.what());
  }
}

// The canonical path of the file a scene names, refused at `place` of `from` when it is missing or
// the file system cannot reach it (a symbolic link loop, a name longer than the system takes).
fs::path existingFile(const fs::path& path, const std::string& named, const fs::path& from,
                      const std::string& place) {
  // The canonical form gives one file one path however it is spelled, which the Reader's search
  // for include cycles depends on.
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(path, ec);
  const fs::file_status st = ec ? fs::file_status{} : fs::status(target, ec);
  // Tested before ec, because status() may report a missing file through ec as well, and that case
  // has its own message.
  if (st.type() == fs::file_type::not_found) fault(from, place, "no file '" + named + "'");
  if (ec) fault(from, place, "cannot read '" + named + "': " + ec.message());
  if (!fs::is_regular_file(st)) fault(from, place, "'" + named + "' is not a file");
  return target;
}

json readJson(const fs::path& file) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) fault(file, "", "a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) fault(file, "", "cannot open the file");
  // Read straight into one string of the file's size: a level's scenery is megabytes, and a
  // stream's buffer copied into a string held it twice over while the level loads.
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), size);
    text.resize(static_cast<std::size_t>(in.gcount()));
  }
  // Whatever the size said (a file still being written, say), the rest is read too.
  for (char buf[4096]; in.read(buf, sizeof buf) || in.gcount() > 0;)
    text.append(buf, static_cast<std::size_t>(in.gcount()));
  DocumentBuilder builder(file, text);
  if (!json::sax_parse(text, &builder)) fault(file, "", "cannot read the file as JSON");
  return builder.take();
}

class Reader {
 public:
  // Canonical paths of the files being read at this moment, from the scene file down to the
  // innermost include. A file leaves when its list is done, so a prefab may be used many times
  // side by side and only a file inside itself is refused.
  std::set<fs::path> including;

  // `depth` counts the children lists above this one, across includes: the depth in the tree.
  // The lists, objects and components are taken from the document as they are read (the
  // fields move into the description), so a big file is not held twice while a level loads.
  std::vector<ObjectDesc> objectList(json& list, const fs::path& file, const std::string& at,
                                     int depth) {
    if (depth > kMaxChildDepth)
      fault(file, at, "children nested deeper than " + std::to_string(kMaxChildDepth) + " levels");
    if (!list.is_array()) fault(file, at, "expected an array of objects");
    std::vector<ObjectDesc> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string place = at + "/" + std::to_string(i);
      json& e = list[i];
      if (e.is_object() && e.contains("include")) {
        auto inc = include(e, file, place, depth);
        for (auto& o : inc) out.push_back(std::move(o));
      } else {
        out.push_back(object(e, file, place, depth));
      }
    }
    return out;
  }

  // A deferred include, read now in the place it was left: its one object.
  ObjectDesc materialise(const DeferredInclude& d) {
    including = {d.including.begin(), d.including.end()};
    auto objs = include(d.entry, d.from, d.place, d.depth);
    if (objs.size() != 1) fault(d.from, d.place, "a deferred include holds one object");
    return std::move(objs[0]);
  }

 private:
  std::vector<ObjectDesc> include(const json& e, const fs::path& file, const std::string& place,
                                  int depth) {
    for (auto& [k, v] : e.items())
      if (k != "include" && k != "name" && k != "active" && k != "transform" && k != "fields" &&
          k != "deferred")
        fault(file, place + "/" + k, "unknown key '" + k + "' in an include");
    if (!e["include"].is_string() || e["include"].get<std::string>().empty())
      fault(file, place + "/include", "expected the path of a scene file");
    const std::string rel = e["include"].get<std::string>();
    const fs::path target = existingFile(file.parent_path() / rel, rel, file, place + "/include");
    if (e.contains("deferred") && flag(e["deferred"], file, place + "/deferred"))
      return {deferredStandIn(e, file, place, depth)};
    if (including.count(target)) fault(file, place + "/include", "'" + rel + "' includes itself");
    if (including.size() > kMaxIncludeDepth)
      fault(file, place + "/include",
            "includes nested deeper than " + std::to_string(kMaxIncludeDepth) + " levels");
    including.insert(target);
    json doc = readJson(target);
    if (!doc.is_object() || !doc.contains("objects"))
      fault(target, "", "an included file holds {\"objects\": [...]}");
    for (auto& [k, v] : doc.items())
      if (k == "generated")
        text(v, target, "/generated");
      else if (k != "objects")
        fault(target, "/" + k, "unknown key '" + k + "' (objects, generated)");
    auto objs = objectList(doc["objects"], target, "/objects", depth);
    including.erase(target);
    if (e.contains("name") || e.contains("active") || e.contains("transform") ||
        e.contains("fields")) {
      if (objs.size() != 1)
        fault(file, place, "name, active, transform and fields apply to an include of one object");
      if (e.contains("name")) objs[0].name = text(e["name"], file, place + "/name");
      if (e.contains("active")) objs[0].active = flag(e["active"], file, place + "/active");
      if (e.contains("transform")) transform(e["transform"], objs[0], file, place + "/transform");
      if (e.contains("fields")) overrideFields(e["fields"], objs[0], file, place + "/fields");
    }
    return objs;
  }

  // The empty object that stands for a deferred include until it is chosen: the include's name,
  // active flag and transform. The file is only found to be there; it is read when chosen.
  ObjectDesc deferredStandIn(const json& e, const fs::path& file, const std::string& place,
                             int depth) {
    if (!e.contains("name"))
      fault(file, place, "a deferred include needs the \"name\" of its object");
    ObjectDesc o;
    o.name = text(e["name"], file, place + "/name");
    if (o.name.empty() || o.name.find('/') != std::string::npos)
      fault(file, place + "/name", "a name is not empty and holds no '/'");
    if (e.contains("active")) o.active = flag(e["active"], file, place + "/active");
    if (e.contains("transform")) transform(e["transform"], o, file, place + "/transform");
    if (e.contains("fields") && !e["fields"].is_object())
      fault(file, place + "/fields", "expected {\"Type\": {\"field\": value}}");
    auto d = std::make_shared<DeferredInclude>();
    d->entry = e;
    d->entry.erase("deferred");
    d->from = file;
    d->place = place;
    d->depth = depth;
    d->including.assign(including.begin(), including.end());
    o.deferred = std::move(d);
    return o;
  }

  // {"PickPoint": {"nextpoint": "../Stage2"}}: values for the fields of the included object's
  // first component of each type, over what the included file gives them. This is what lets one
  // prefab serve every place it is used in.
  void overrideFields(const json& byType, ObjectDesc& o, const fs::path& file,
                      const std::string& at) {
    if (!byType.is_object()) fault(file, at, "expected {\"Type\": {\"field\": value}}");
    for (auto& [type, values] : byType.items()) {
      const std::string place = at + "/" + type;
      ComponentDesc* target = nullptr;
      for (auto& c : o.components)
        if (c.type->name == type) {
          target = &c;
          break;
        }
      if (!target) fault(file, place, "the included object '" + o.name + "' has no " + type);
      if (!values.is_object()) fault(file, place, "expected an object of fields");
      for (auto& [name, value] : values.items()) {
        checkField(*target->type, name, value, file, place);
        target->fields[name] = value;
      }
      if (values.contains("call") && type == "Button") checkBinding(target->fields, file, place);
      // Warnings about what the values refer to name the include that gave them, and the paths
      // they name are found from it.
      target->place = file.string() + ": " + place;
      target->file = file;
      checkContent(*target, file, place);
    }
  }

  static std::string text(const json& v, const fs::path& file, const std::string& place) {
    if (!v.is_string()) fault(file, place, "expected a text");
    return v.get<std::string>();
  }
  static bool flag(const json& v, const fs::path& file, const std::string& place) {
    if (!v.is_boolean()) fault(file, place, "expected true or false");
    return v.get<bool>();
  }
  static glm::vec3 vec(const json& v, const fs::path& file, const std::string& place) {
    // Must come before the reads below, which index three elements without checking that they
    // exist.
    if (auto e = FieldTraits<glm::vec3>::validate(v)) fault(file, place, *e);
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }
  static void transform(const json& t, ObjectDesc& o, const fs::path& file, const std::string& at) {
    if (!t.is_object()) fault(file, at, "expected an object");
    for (auto& [k, v] : t.items()) {
      if (k == "position")
        o.position = vec(v, file, at + "/position");
      else if (k == "rotation")
        o.rotation = vec(v, file, at + "/rotation");
      else if (k == "scale")
        o.scale = vec(v, file, at + "/scale");
      else
        fault(file, at + "/" + k, "unknown key '" + k + "' (position, rotation, scale)");
    }
    // Made after the loop from the whole rotation, so an override without a rotation yields the
    // included one again. Builder uses this quaternion and not the angles.
    o.orientation = Transform::fromEuler(o.rotation);
  }

  ComponentDesc component(json& c, const fs::path& file, const std::string& at) {
    if (!c.is_object()) fault(file, at, "expected a component object");
    if (!c.contains("type")) fault(file, at, "a component needs a \"type\"");
    const std::string type = text(c["type"], file, at + "/type");
    ComponentDesc d;
    d.type = types().find(type);
    if (!d.type || type == "Transform")
      fault(file, at + "/type", "unknown component type '" + type + "'");
    d.place = file.string() + ": " + at;
    for (auto& [k, v] : c.items()) {
      if (k == "type") continue;
      if (k == "enabled") {
        d.enabled = flag(v, file, at + "/enabled");
      } else if (k == "fields") {
        if (!v.is_object()) fault(file, at + "/fields", "expected an object of fields");
        for (auto& [name, value] : v.items()) {
          checkField(*d.type, name, value, file, at + "/fields");
          if (name == "call" && type == "Button") checkBinding(v, file, at + "/fields");
        }
        d.fields = std::move(v);
      } else {
        fault(file, at + "/" + k, "unknown key '" + k + "' (type, enabled, fields)");
      }
    }
    d.file = file;
    checkContent(d, file, at + "/fields");
    return d;
  }

  // What the fields name outside the file (a model, say) must be there and readable.
  static void checkContent(const ComponentDesc& d, const fs::path& file, const std::string& at) {
    if (!d.type->checkContent) return;
    if (auto e = d.type->checkContent(d.fields, file)) fault(file, at + "/" + e->field, e->reason);
  }

  // Refuses a field the type does not have, so a misspelled name stops the load instead of being
  // ignored.
  static void checkField(const TypeInfo& type, const std::string& name, const json& value,
                         const fs::path& file, const std::string& at) {
    const FieldInfo* f = type.field(name);
    if (!f) fault(file, at + "/" + name, type.name + " has no field '" + name + "'");
    if (auto e = validate(*f, value))
      fault(file, at + "/" + name, "field '" + name + "' (" + f->kind + "): " + *e);
  }

  // A component's own check that trips over the value (a json type error, say) refuses it too.
  static std::optional<std::string> validate(const FieldInfo& f, const json& value) {
    try {
      return f.validate(value);
    } catch (const json::exception& e) {
      return parserReason(e);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  }

  // A button names "Class.operation" and an argument of the kind that operation takes.
  static void checkBinding(const json& fields, const fs::path& file, const std::string& at) {
    const std::string call = fields["call"].get<std::string>();
    // Split at the first dot: "Shop.buy" gives the type "Shop" and the operation "buy". Without a
    // dot there is no type to look up, and the message is the same as for an unknown one.
    const auto dot = call.find('.');
    const TypeInfo* t = dot == std::string::npos ? nullptr : types().find(call.substr(0, dot));
    if (!t) fault(file, at + "/call", "'" + call + "' does not name Class.operation");
    const OpInfo* op = t->op(call.substr(dot + 1));
    if (!op)
      fault(file, at + "/call", t->name + " has no operation '" + call.substr(dot + 1) + "'");
    // A missing arg is checked as null, so whether it may be left out is up to the kind the
    // operation takes.
    const json arg = fields.contains("arg") ? fields["arg"] : json(nullptr);
    // Only the check matters here; the parsed value is dropped.
    OpArg parsed;
    if (auto e = OpArg::fromJson(arg, op->arg, parsed)) fault(file, at + "/arg", *e);
  }

  ObjectDesc object(json& e, const fs::path& file, const std::string& at, int depth) {
    if (!e.is_object()) fault(file, at, "expected an object");
    if (!e.contains("name")) fault(file, at, "an object needs a \"name\"");
    ObjectDesc o;
    for (auto& [k, v] : e.items()) {
      const std::string place = at + "/" + k;
      if (k == "name") {
        o.name = text(v, file, place);
        if (o.name.empty() || o.name.find('/') != std::string::npos)
          fault(file, place, "a name is not empty and holds no '/'");
      } else if (k == "tag") {
        o.tag = text(v, file, place);
      } else if (k == "id") {
        o.id = text(v, file, place);
      } else if (k == "active") {
        o.active = flag(v, file, place);
      } else if (k == "transform") {
        transform(v, o, file, place);
      } else if (k == "components") {
        if (!v.is_array()) fault(file, place, "expected an array of components");
        for (std::size_t i = 0; i < v.size(); ++i)
          o.components.push_back(component(v[i], file, place + "/" + std::to_string(i)));
      } else if (k == "children") {
        o.children = objectList(v, file, place, depth + 1);
      } else {
        fault(file, place, "unknown key '" + k + "'");
      }
    }
    return o;
  }
};

class Builder : public FieldContext {
 public:
  Builder(Engine& engine, const SceneDesc& desc) : engine_(engine), desc_(desc) {}

  std::vector<std::shared_ptr<SceneObject>> build() {
    std::vector<std::shared_ptr<SceneObject>> roots;
    for (auto& d : desc_.objects) roots.push_back(make(d, nullptr));
    roots_ = &roots;
    // The deferred includes that loaders choose are read before any reference is filled in, so
    // references into them bind like the rest. By index: a chosen include may bring loaders too.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const auto [comp, cd] = pending_[i];
      if (cd->type->choosesIncludes) choose(*comp, *cd);
    }
    for (auto& [comp, cd] : pending_) {
      place_ = cd->place;
      file_ = cd->file;
      for (auto& [name, value] : cd->fields.items()) {
        field_ = name;
        const FieldInfo* f = cd->type->field(name);
        if (f && f->load) f->load(*comp, value, *this);
      }
    }
    return roots;
  }

  std::shared_ptr<SceneObject> resolve(const std::string& ref, SceneObject& self) override {
    SceneObject* found = nullptr;
    if (ref.empty()) {
      found = nullptr;
    } else if (ref[0] == '#') {
      auto it = ids_.find(ref.substr(1));
      found = it == ids_.end() ? nullptr : it->second;
    } else if (ref.rfind("./", 0) == 0 || ref.rfind("../", 0) == 0 || ref == "." || ref == "..") {
      found = self.find(ref);
    } else {
      const auto slash = ref.find('/');
      const std::string head = ref.substr(0, slash);
      for (auto& r : *roots_)
        if (r->name == head) {
          found = slash == std::string::npos ? r.get()
                                             : r->find(std::string_view(ref).substr(slash + 1));
          if (found) break;
        }
      if (!found) found = engine_.find(ref);  // long-lived objects
    }
    if (!found && (choosing_ || insideUnread(ref, self))) return nullptr;
    if (!found) {
      warn("field '" + field_ + "' refers to '" + ref + "', which does not exist");
      return nullptr;
    }
    return found->shared_from_this();
  }

  void warn(const std::string& message) override {
    engine_.logInfo("[scene] " + place_ + ": " + message);
  }

  fs::path file() const override { return file_; }

 private:
  // Whether `ref` leads into a deferred include that was not chosen: what it names is not built,
  // which is no fault of the file (the loader's array of level starts, say). The field's own
  // load says so when the chooser left out what it names; otherwise it stays quiet.
  bool insideUnread(const std::string& ref, SceneObject& self) {
    if (deferred_.empty()) return false;
    const bool before = choosing_;
    choosing_ = true;  // the shorter paths are looked up quietly
    bool inside = false;
    for (auto cut = ref.rfind('/'); !inside && cut != std::string::npos && cut > 0;
         cut = ref.rfind('/', cut - 1)) {
      auto up = resolve(ref.substr(0, cut), self);
      inside = up && deferred_.count(up.get());
      if (up) break;
    }
    choosing_ = before;
    return inside;
  }

  void choose(Component& comp, const ComponentDesc& cd) {
    choosing_ = true;
    std::vector<std::string> chosen;
    try {
      chosen = cd.type->choosesIncludes(cd.fields, engine_);
    } catch (const std::exception& e) {
      // A choice that cannot be made (no saved state, say) builds none: the scripts' guards
      // meet the empty objects as they would a missing level.
      place_ = cd.place;
      warn(std::string("no deferred include chosen: ") + e.what());
    }
    for (const std::string& ref : chosen) {
      auto target = resolve(ref, comp.object());
      auto it = target ? deferred_.find(target.get()) : deferred_.end();
      if (it == deferred_.end()) continue;  // not a deferred include, or one already read
      const DeferredInclude& d = *it->second;
      deferred_.erase(it);
      Reader reader;
      read_.push_back(refusingOthers(d.from, [&] { return reader.materialise(d); }));
      fill(*target, read_.back());
    }
    choosing_ = false;
  }

  std::shared_ptr<SceneObject> make(const ObjectDesc& d, SceneObject* parent) {
    auto o = std::make_shared<SceneObject>(engine_, d.name);
    if (parent) parent->adopt(o);
    if (d.deferred) {
      placeAs(*o, d);
      deferred_.emplace(o.get(), d.deferred);
    } else {
      fill(*o, d);
    }
    return o;
  }

  static void placeAs(SceneObject& o, const ObjectDesc& d) {
    o.name = d.name;
    o.setActiveFlag(d.active);
    o.transform().setLocalPosition(d.position);
    o.transform().setLocalRotation(d.orientation);
    o.transform().setLocalScale(d.scale);
  }

  void fill(SceneObject& target, const ObjectDesc& d) {
    SceneObject* o = &target;
    placeAs(target, d);
    o->tag = d.tag;
    if (!d.id.empty()) ids_.emplace(d.id, o);
    for (auto& cd : d.components) {
      auto c = cd.type->create();
      o->attach(c);
      c->setEnabled(cd.enabled);
      pending_.emplace_back(c.get(), &cd);
    }
    for (auto& ch : d.children) make(ch, o);
  }

  Engine& engine_;
  const SceneDesc& desc_;
  std::vector<std::shared_ptr<SceneObject>>* roots_ = nullptr;
  std::map<std::string, SceneObject*> ids_;
  std::vector<std::pair<Component*, const ComponentDesc*>> pending_;
  std::map<SceneObject*, std::shared_ptr<const DeferredInclude>> deferred_;  // not yet read
  std::deque<ObjectDesc> read_;  // the deferred includes read, kept while the build points in
  std::string place_, field_;
  fs::path file_;
  bool choosing_ = false;
};

SceneDesc readScene(json& doc, const fs::path& file) {
  if (!doc.is_object()) fault(file, "", "a scene file holds one JSON object");
  SceneDesc desc;
  desc.file = file;
  for (auto& [k, v] : doc.items())
    if (k == "generated") {
      if (!v.is_string()) fault(file, "/generated", "expected a text");
    } else if (k != "scene" && k != "objects")
      fault(file, "/" + k, "unknown key '" + k + "' (scene, objects, generated)");
  if (doc.contains("scene")) {
    if (!doc["scene"].is_string()) fault(file, "/scene", "expected a text");
    desc.name = doc["scene"].get<std::string>();
  }
  if (!doc.contains("objects")) fault(file, "", "a scene needs \"objects\"");
  Reader reader;
  std::error_code ec;
  const fs::path self = fs::weakly_canonical(file, ec);
  reader.including.insert(ec ? file.lexically_normal() : self);
  desc.objects = reader.objectList(doc["objects"], file, "/objects", 0);
  return desc;
}

std::vector<SceneEntry> readSceneList(const fs::path& file) {
  const json doc = readJson(file);
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    fault(file, "", "expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
  std::vector<SceneEntry> out;
  const auto& list = doc["scenes"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = "/scenes/" + std::to_string(i);
    const json& e = list[i];
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
        !e["file"].is_string())
      fault(file, at, "expected {\"name\": text, \"file\": text}");
    const fs::path f = file.parent_path() / e["file"].get<std::string>();
    // Called only for its check: a listed file that is missing is refused now, not when its scene
    // is first loaded. The entry keeps the path as joined above, not the canonical one.
    existingFile(f, e["file"].get<std::string>(), file, at + "/file");
    out.push_back({e["name"].get<std::string>(), f});
  }
  if (out.empty()) fault(file, "/scenes", "the scene list is empty");
  return out;
}

}  // namespace

SceneDesc parseScene(const json& doc, const fs::path& file) {
  return refusingOthers(file, [&] {
    json copy = doc;
    return readScene(copy, file);
  });
}

SceneDesc loadSceneFile(const fs::path& file) {
  return refusingOthers(file, [&] {
    json doc = readJson(file);
    return readScene(doc, file);
  });
}

std::vector<SceneEntry> loadSceneList(const fs::path& file) {
  return refusingOthers(file, [&] { return readSceneList(file); });
}

std::vector<std::shared_ptr<SceneObject>> instantiateScene(Engine& engine, const SceneDesc& desc) {
  // The builder and its pointers into desc end with this statement; the caller receives the roots,
  // which own everything below them.
  return Builder(engine, desc).build();
}

}  // namespace engine
