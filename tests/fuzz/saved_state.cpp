// The save's open path over a mutated database file and log: the input is cut into save.db and
// save.db-wal (its first four bytes say where), written into an empty data folder, and the save
// opened, read, written once and closed. Whatever the files hold, the save opens (maybe moving a
// file aside, maybe read-only, maybe unsaved), reads back what it wrote, and a second open of
// what the first left behind holds that write whenever the first said it was saved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/store/SavedState.h"
#include "tests/fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const std::string_view all = fuzz::bytes(data, size);
  uint32_t cut = 0;
  if (all.size() >= 4) std::memcpy(&cut, all.data(), 4);
  const std::string_view files = all.substr(std::min<size_t>(4, all.size()));
  const std::string_view db = files.substr(0, std::min<size_t>(cut, files.size()));
  const std::string_view wal = files.substr(db.size());

  const fs::path dir = fuzz::folder() / "data";
  fs::remove_all(dir);
  fs::create_directory(dir);
  const fs::path save = dir / "save.db";
  if (!db.empty()) fuzz::write(save, db);
  if (!wal.empty()) fuzz::write(dir / "save.db-wal", wal);

  // TAXI_FUZZ_VERBOSE=1 shows the save's log lines, to see what an input does.
  static const bool verbose = std::getenv("TAXI_FUZZ_VERBOSE") != nullptr;
  const auto quiet = [](const std::string& line) {
    if (verbose) std::fprintf(stderr, "%s\n", line.c_str());
  };
  bool saved = false;
  {
    engine::SavedState state(save, quiet);
    for (const char* key : {"level", "coins", "car1", "PlayDate", "LastTaken", "sound"}) {
      const auto stored = state.stored(key);
      if (stored.type != engine::SavedState::Stored::Type::kInt && stored.intValue != 0)
        std::abort();
      if (stored.type != engine::SavedState::Stored::Type::kText && !stored.text.empty())
        std::abort();
      (void)state.getInt(key);
      (void)state.getText(key);
    }
    saved = state.setInt("coins", 4321);
    if (state.getInt("coins") != 4321) std::abort();
    if (saved != state.unsavedReason().empty()) std::abort();
  }
  engine::SavedState again(save, quiet);
  if (saved && again.getInt("coins") != 4321) std::abort();
  return 0;
}
