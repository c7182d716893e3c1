#include "sdk/analytics/Analytics.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "engine/store/DataFiles.h"
#include "engine/store/Database.h"

namespace sdk {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS runs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " started TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " run_id INTEGER NOT NULL REFERENCES runs(id),"
    " time TEXT NOT NULL,"  // ISO-8601 UTC with milliseconds: sorts as it reads
    " name TEXT NOT NULL)";

struct Session {
  std::unique_ptr<engine::Database> db;
  engine::SqlStatement insert;
  Analytics::Clock clock;
  int64_t runId = 0;
};

struct State {
  std::mutex mutex;
  std::unique_ptr<Session> session;
  std::vector<std::string> events;
};

State& state() {
  static State s;  // built on first use, so callers during static initialization are safe
  return s;
}

std::string isoUtc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(t);
  const auto day = floor<days>(ms);
  const year_month_day ymd{day};
  const hh_mm_ss hms{ms - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()),
                static_cast<int>(hms.subseconds().count()));
  return text;
}

// Opens (or creates) the file and starts a run in it. Throws engine::DatabaseError.
std::unique_ptr<Session> openSession(const std::filesystem::path& file,
                                     const Analytics::Clock& clock) {
  auto session = std::make_unique<Session>();
  engine::createPrivateFile(file);  // SQLite says why, if this failed
  session->db = std::make_unique<engine::Database>(file);
  session->db->setBusyTimeout(std::chrono::milliseconds(2000));
  session->db->queryText("PRAGMA journal_mode=WAL");
  // Losing the last events to a power cut is acceptable; an fsync per event is not.
  session->db->exec("PRAGMA synchronous=NORMAL");
  session->db->exec(kSchema);
  engine::SqlStatement start = session->db->prepare("INSERT INTO runs (started) VALUES (?1)");
  start.bind(1, isoUtc(clock()));
  start.step();
  session->runId = session->db->lastInsertRowId();
  session->insert =
      session->db->prepare("INSERT INTO events (run_id, time, name) VALUES (?1, ?2, ?3)");
  return session;
}

void report(const Analytics::Log& errorLog, const std::string& line) {
  if (!errorLog) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  try {
    errorLog(line);
  } catch (...) {
    // A failing logger must not cost the run its analytics.
  }
}

}  // namespace

void Analytics::initialize(const std::filesystem::path& dataDir, Clock clock, Log errorLog) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.session.reset();
  s.events.clear();
  if (!clock) clock = [] { return std::chrono::system_clock::now(); };

  // The player's alone: folders made for it 0700, the database (and so its -wal/-shm) 0600.
  const std::error_code ec = engine::createPrivateFolders(dataDir);
  if (ec) {
    throw std::runtime_error("analytics: cannot create " + dataDir.string() + ": " + ec.message());
  }
  const std::filesystem::path file = dataDir / "analytics.db";
  // A FIFO, a folder or a link under its name or a companion's is left as it is: SQLite would
  // wait on the FIFO for ever or write through the link.
  if (const auto what = engine::notAPlainDatabase(file)) {
    throw std::runtime_error("analytics: " + *what + "; it is left as it is");
  }
  try {
    // A file SQLite cannot read is handled as the saved state handles its own: kept aside, never
    // deleted, and a fresh one takes this run's events instead of every later run losing them.
    std::string broken;
    if (engine::notADatabaseFile(file)) {
      broken = "not a database file";
    } else {
      try {
        s.session = openSession(file, clock);
      } catch (const engine::DatabaseError& e) {
        if (e.code() != engine::Database::kNotADb && e.code() != engine::Database::kCorrupt) throw;
        broken = e.what();
      }
    }
    if (!s.session) {
      const engine::MovedAside moved = engine::moveAside(file, "bad", engine::kDatabaseCompanions);
      const std::string what =
          file.string() + " could not be opened as a database (" + broken + ")";
      if (moved.target.empty()) {
        throw std::runtime_error("analytics: " + what +
                                 " and could not be moved aside: " + moved.error);
      }
      if (!moved.complete()) {
        // A stale log must not meet a fresh file: this run goes without.
        throw std::runtime_error("analytics: " + what + "; moved it to " + moved.target.string() +
                                 " but " + moved.error);
      }
      report(errorLog, "[analytics] " + what + "; moved it to " + moved.target.string() +
                           moved.companionList() + " and started a fresh one");
      s.session = openSession(file, clock);
    }
    s.session->clock = std::move(clock);
  } catch (const engine::DatabaseError& e) {
    s.session.reset();
    throw std::runtime_error(std::string("analytics: ") + e.what());
  }
}

void Analytics::shutdown() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.session.reset();
}

bool Analytics::initialized() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.session != nullptr;
}

void Analytics::logEvent(const std::string& name) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.session)
    throw std::runtime_error("analytics: logEvent(\"" + name + "\") before initialize");
  Session& session = *s.session;
  try {
    session.insert.bind(1, session.runId);
    session.insert.bind(2, isoUtc(session.clock()));
    session.insert.bind(3, std::string_view(name));
    session.insert.step();
    session.insert.reset();
  } catch (const engine::DatabaseError& e) {
    session.insert.reset();
    throw std::runtime_error("analytics: event \"" + name + "\" lost: " + e.what());
  }
  s.events.push_back(name);
}

std::vector<std::string> Analytics::eventsThisRun() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.events;
}

}  // namespace sdk
