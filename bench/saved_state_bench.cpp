// What a saved-state write costs over a bare SQLite upsert on the same disk.
//
// Every SavedState::setInt is its own committed, synced transaction (the game may be killed the
// next instant), so the disk's sync time dominates. The raw benchmark does the same work with no
// engine layer at all: same schema, WAL, synchronous=FULL, one prepared autocommit upsert. The
// ratio printed at the end is the price of the layer (cache, variant, error handling).
//
// The files go to a fresh folder under $TAXI_BENCH_DIR (the system temporary folder when unset);
// point it at the disk the game's data folder lives on for figures that mean something.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/store/SavedState.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A handful of keys written in turn, as the game does (money, car, level...).
const std::vector<std::string>& keys() {
  static const std::vector<std::string> k = {"money", "car0",  "car1",  "car2",
                                             "level", "music", "sound", "tutorial"};
  return k;
}

fs::path& benchDir() {
  static fs::path dir;
  return dir;
}

fs::path freshFile(const std::string& name) {
  const fs::path file = benchDir() / name;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::error_code ec;
    fs::remove(file.string() + suffix, ec);
  }
  return file;
}

void SavedStateSetInt(benchmark::State& state) {
  engine::SavedState saved(freshFile("saved.db"), [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  });
  const auto& k = keys();
  size_t i = 0;
  int32_t value = 0;
  for (auto _ : state) {
    if (!saved.setInt(k[i], ++value)) {
      state.SkipWithError("setInt failed");
      break;
    }
    if (++i == k.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SavedStateSetInt)->UseRealTime()->Unit(benchmark::kMicrosecond);

void check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void RawSqliteUpsert(benchmark::State& state) {
  const std::string file = freshFile("raw.db").string();
  sqlite3* db = nullptr;
  check(db, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        "open");
  check(db, sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), "wal");
  check(db, sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), "sync");
  check(db,
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY, kind INTEGER,"
                     " int_value INTEGER, text_value TEXT)",
                     nullptr, nullptr, nullptr),
        "schema");
  sqlite3_stmt* put = nullptr;
  check(db,
        sqlite3_prepare_v2(db,
                           "INSERT INTO entries (key, kind, int_value, text_value)"
                           " VALUES (?1, 1, ?2, NULL) ON CONFLICT(key) DO UPDATE SET"
                           " kind = excluded.kind, int_value = excluded.int_value,"
                           " text_value = excluded.text_value",
                           -1, &put, nullptr),
        "prepare");
  const auto& k = keys();
  size_t i = 0;
  int32_t value = 0;
  for (auto _ : state) {
    sqlite3_bind_text(put, 1, k[i].data(), static_cast<int>(k[i].size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(put, 2, ++value);
    if (sqlite3_step(put) != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    sqlite3_reset(put);
    if (++i == k.size()) i = 0;
  }
  sqlite3_finalize(put);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RawSqliteUpsert)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Reads never touch the file: they come from the cache filled at open.
void SavedStateGetInt(benchmark::State& state) {
  engine::SavedState saved(freshFile("read.db"));
  const auto& k = keys();
  for (size_t n = 0; n < k.size(); ++n) saved.setInt(k[n], static_cast<int32_t>(n) * 100);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(saved.getInt(k[i]));
    if (++i == k.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SavedStateGetInt);

// The console output as usual, keeping each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal, so that piped output stays plain text.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      realNs_[run.run_name.function_name] =
          run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
    }
  }
  void printRatio() const {
    auto saved = realNs_.find("SavedStateSetInt");
    auto raw = realNs_.find("RawSqliteUpsert");
    if (saved == realNs_.end() || raw == realNs_.end() || raw->second <= 0) return;
    std::printf("\nSavedState::setInt / raw SQLite upsert: %.0f ns / %.0f ns = %.3fx\n",
                saved->second, raw->second, saved->second / raw->second);
  }

 private:
  std::map<std::string, double> realNs_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const char* base = std::getenv("TAXI_BENCH_DIR");
  const testsupport::TempFolder folder(
      "taxi-bench", (base && *base) ? fs::path(base) : fs::temp_directory_path());
  benchDir() = folder.path();
  std::printf("files in %s\n", folder.path().c_str());

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio();
  benchmark::Shutdown();
  return 0;
}
