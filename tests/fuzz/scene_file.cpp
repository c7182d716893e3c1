// The scene-file loader over any bytes: a file is read into a description or refused with
// "path: place: reason", never anything else. The content folder holds the input as scene.json
// and one small file it may include, so includes are followed without reaching the real content.
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Type.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

void setUp() {
  engine::setLogLevel(engine::LogLevel::error);
  engine::registerCoreTypes();
  const auto scenes = fuzz::folder() / "scenes";
  std::filesystem::create_directories(scenes / "prefabs");
  fuzz::write(scenes / "prefabs" / "part.json",
              R"({"objects": [{"name": "Part", "children": [{"name": "Inner"}]}]})");
  fuzz::write(scenes / "list.json", R"({"scenes": [{"name": "Fuzz", "file": "scene.json"}]})");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setUp(), true);
  (void)ready;
  const auto file = fuzz::folder() / "scenes" / "scene.json";
  fuzz::write(file, fuzz::bytes(data, size));
  try {
    const engine::SceneDesc desc = engine::loadSceneFile(file);
    (void)desc;
  } catch (const engine::SceneFileError& e) {
    if (std::string(e.what()).empty()) std::abort();
  }
  return 0;
}
