#include "engine/store/SavedState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <random>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/store/DataFiles.h"
#include "engine/store/Database.h"
#include "engine/store/WalCheck.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kKindInt = 1;
constexpr int64_t kKindText = 2;
// Long enough to ride out another instance checkpointing; a save that waits longer than this is
// reported as failed rather than freezing the game.
constexpr std::chrono::milliseconds kBusyTimeout{5000};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"  // binary collation: keys are case-sensitive
    " kind INTEGER NOT NULL,"          // 1 = integer, 2 = text
    " int_value INTEGER,"
    " text_value TEXT)";

constexpr const char* kPutInt =
    "INSERT INTO entries (key, kind, int_value, text_value) VALUES (?1, 1, ?2, NULL)"
    " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value,"
    " text_value = excluded.text_value";

constexpr const char* kPutText =
    "INSERT INTO entries (key, kind, int_value, text_value) VALUES (?1, 2, NULL, ?2)"
    " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value,"
    " text_value = excluded.text_value";

constexpr int kLogPagesBeforeCheckpoint = 32;
constexpr int kLogBytesKept = 64 * 1024;

constexpr const char* kNotSaving = "; progress will not be saved this run";

// What this process may do with an existing save file, asked before SQLite opens it: SQLite
// reports a file it may not read, or a folder where it may not create the -wal and -shm, as
// "cannot open", which is no sign of a broken file.
struct Access {
  std::string unreadable;  // why the file cannot be read at all; empty when it can
  std::string readOnly;    // why it cannot be written; empty when it can (or is not there yet)
  bool folderWritable = true;
};

Access probeAccess(const fs::path& file) {
  Access access;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // The effective ids decide, as they do for SQLite's own open.
  int folderError = 0;
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    access.folderWritable = false;
    folderError = errno;
  }
  if (!pathTaken(file)) return access;
  // Never waits or follows a link, even if the file changed since it was looked at.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    access.unreadable = std::strerror(errno);
    return access;
  }
  if (fd >= 0) ::close(fd);
  if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
    access.readOnly = errno == EROFS ? "read-only file system" : "read-only file";
  } else if (!access.folderWritable) {
    access.readOnly = folderError == EROFS ? "read-only file system" : "read-only folder";
  }
  return access;
}

// The save generation lives in the header's user_version (see WalCheck.h); read and written as
// the unsigned number it is.
uint32_t generationOf(Database& db) {
  return static_cast<uint32_t>(std::stoll(db.queryText("PRAGMA user_version").value_or("0")));
}

void setGeneration(Database& db, uint32_t generation) {
  db.exec("PRAGMA user_version = " + std::to_string(static_cast<int32_t>(generation)));
}

// Random, so that two saves are told apart by their generations and not only by their age.
uint32_t firstGeneration() {
  std::random_device random;
  uint32_t g = 0;
  while (g == 0) g = static_cast<uint32_t>(random());
  return g;
}

// Every write puts two pages into the log (the entry's and the header's generation), about
// 8 KiB, and SQLite by default folds the log back only past 4 MB. Folding it back every few
// dozen pages, and cutting it back to a small size when it starts over, keeps the save's files
// (the file, the log and SQLite's 32 KiB index of it) near 200 KiB however long the session.
// The fold-back runs after a commit has been synced and never waits for another reader.
void keepLogSmall(Database& db) {
  db.exec("PRAGMA wal_autocheckpoint=" + std::to_string(kLogPagesBeforeCheckpoint));
  db.exec("PRAGMA journal_size_limit=" + std::to_string(kLogBytesKept));
}

bool nonEmptyFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec;
}

}  // namespace

SavedState::SavedState(fs::path file, Log errorLog)
    : file_(std::move(file)), errorLog_(std::move(errorLog)) {
  openOrStart();
  if (!db_) unsavedReason_ = readOnly_ ? "the save is read-only" : "the save cannot be opened";
}

void SavedState::openOrStart() {
  const fs::path folder = file_.parent_path();
  if (!folder.empty()) {
    const std::error_code ec = createPrivateFolders(folder);
    if (ec) {
      log("[save] could not create the folder " + folder.string() + ": " + ec.message() +
          kNotSaving);
      return;
    }
  }

  // Before anything is opened: SQLite would wait for ever on a FIFO and follow a link.
  if (const auto what = notAPlainDatabase(file_)) {
    log("[save] " + *what + ": the save cannot be opened and is left as it is" + kNotSaving);
    return;
  }

  const Access access = probeAccess(file_);
  if (!access.unreadable.empty()) {
    // Not ours to judge: it stays exactly where and as it is, and this run starts from nothing.
    log("[save] " + file_.string() + " cannot be read (" + access.unreadable +
        "): its progress is not loaded and this run's will not be saved");
    return;
  }

  std::string reason;
  const bool notADatabase = notADatabaseFile(file_);
  bool ignoreLog = false;
  if (!notADatabase) ignoreLog = !keepForeignLogAside();
  const OpenOutcome outcome = notADatabase ? (reason = "not a database file", OpenOutcome::kBadFile)
                                           : open(reason, access.readOnly, ignoreLog);
  if (outcome == OpenOutcome::kOpen) {
    if (readOnly_ && !ignoreLog) {
      log("[save] " + file_.string() + " cannot be written (" +
          (access.readOnly.empty() ? std::string("read-only") : access.readOnly) +
          "): progress will not be saved");
    }
    return;
  }
  if (outcome == OpenOutcome::kFailed || !pathTaken(file_)) {
    log("[save] could not open " + file_.string() + ": " + reason + kNotSaving);
    return;
  }

  const MovedAside moved = moveAside(file_, "bad", kDatabaseCompanions);
  const std::string what =
      "[save] " + file_.string() + " could not be opened as a database (" + reason + ")";
  if (moved.target.empty()) {
    log(what + " and could not be moved aside: " + moved.error + kNotSaving);
    return;
  }
  movedAside_ = moved.target;
  if (!moved.complete()) {
    log(what + "; moved it to " + moved.target.string() + " but " + moved.error + kNotSaving);
    return;
  }
  log(what + "; moved it to " + moved.target.string() + moved.companionList() +
      " and started a fresh save");

  reason.clear();
  if (open(reason, {}, false) != OpenOutcome::kOpen) {
    log("[save] could not start a fresh save at " + file_.string() + ": " + reason + kNotSaving);
  }
}

SavedState::~SavedState() = default;

bool SavedState::keepForeignLogAside() {
  const auto why = foreignLogReason(file_);
  if (!why) return true;
  const fs::path wal = withSuffix(file_, "-wal");
  const std::string what = "[save] " + wal.string() + " is not the log of " +
                           file_.filename().string() + " (" + *why + ")";
  // Its -shm indexes that log, but SQLite rebuilds it for a log that is gone, so it can stay.
  const MovedAside moved = moveAside(wal, "foreign");
  if (moved.complete()) {
    log(what + ": kept it aside as " + moved.target.string() + " instead of replaying it");
    return true;
  }
  log(what + " and it could not be kept aside (" + moved.error + "); the save is read without it" +
      kNotSaving);
  return false;
}

SavedState::OpenOutcome SavedState::open(std::string& reason, const std::string& readOnlyWhy,
                                         bool ignoreLog) {
  bool readOnly = !readOnlyWhy.empty() || ignoreLog;
  try {
    unsigned flags = Database::kOpenReadWrite | Database::kOpenCreate;
    if (readOnly) {
      flags = Database::kOpenReadOnly;
      // Read as a file nobody changes when there is no log to replay: SQLite then needs no
      // -shm, which it cannot create in a read-only folder and would otherwise leave behind with
      // the file's read-only mode, in the way of the next run that may write. It is read once,
      // here, so a writer elsewhere cannot surprise it later. A log left by a crash must be
      // replayed, and that needs the -shm the crash left.
      if (ignoreLog ||
          (!nonEmptyFile(withSuffix(file_, "-wal")) && !pathTaken(withSuffix(file_, "-journal")))) {
        flags |= Database::kOpenImmutable;
      }
    }
    // Made by us first, so that SQLite finds it with the player-only mode and gives its -wal and
    // -shm the same. If this fails, SQLite's own attempt says why.
    if (!readOnly && !pathTaken(file_)) createPrivateFile(file_);
    auto db = std::make_unique<Database>(file_, flags);
    readOnly = db->readOnly();
    db->setBusyTimeout(kBusyTimeout);

    // Check before changing anything: a damaged file is kept exactly as found. The full check,
    // not the quick one: only it holds the key index against the table, and a file whose index
    // is out of step with its rows takes a write under one key into another key's row
    // (acknowledged, and gone at the next start). A save is a few pages: the check costs nothing at
    // the start.
    const auto check = db->queryText("PRAGMA integrity_check");
    if (check != "ok") {
      reason = "integrity check: " + check.value_or("no answer");
      return OpenOutcome::kBadFile;
    }
    if (!readOnly) {
      // The table and the first save generation, in one transaction before the file turns to WAL
      // mode: a new file carries its generation in the file itself from the start.
      db->exec("BEGIN IMMEDIATE");
      db->exec(kSchema);
      const bool newGeneration = generationOf(*db) == 0;
      if (newGeneration) setGeneration(*db, firstGeneration());
      db->exec("COMMIT");
      // A save in WAL mode already keeps that first generation in its log only, and a game
      // that is killed, as phones end it, may never fold it back: put it into the file now.
      if (newGeneration) db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
      const auto mode = db->queryText("PRAGMA journal_mode=WAL");
      if (mode != "wal") {
        log("[save] warning: " + file_.string() + " stays in journal mode " +
            mode.value_or("unknown") + " instead of WAL");
      }
      // FULL syncs the log at every commit: a returned write survives a crash or power cut.
      db->exec("PRAGMA synchronous=FULL");
      keepLogSmall(*db);
    }

    std::map<std::string, Value> loaded;
    // A file we may only read may be one that never got its table (an empty file).
    if (!readOnly || db->queryText("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                   "name = 'entries'") == "1") {
      loaded = load(*db);
    }

    std::unique_ptr<SqlStatement> putInt, putText;
    if (!readOnly) {
      putInt = std::make_unique<SqlStatement>(db->prepare(kPutInt));
      putText = std::make_unique<SqlStatement>(db->prepare(kPutText));
    }
    // Everything is in the cache now; a file we may not write has nothing more to give.
    if (!readOnly) db_ = std::move(db);
    readOnly_ = readOnly;
    cache_ = std::move(loaded);
    putInt_ = std::move(putInt);
    putText_ = std::move(putText);
    return OpenOutcome::kOpen;
  } catch (const DatabaseError& e) {
    reason = e.what();
    const int code = e.code();
    // A file we may only read is not broken: SQLite reports missing write access to its
    // companions as "cannot open", and moving it aside would hide the player's progress.
    const bool damaged = code == Database::kNotADb || code == Database::kCorrupt ||
                         (code == Database::kCantOpen && !readOnly);
    return damaged ? OpenOutcome::kBadFile : OpenOutcome::kFailed;
  }
}

std::map<std::string, SavedState::Value> SavedState::load(Database& db) const {
  std::map<std::string, Value> loaded;
  SqlStatement rows = db.prepare("SELECT key, kind, int_value, text_value FROM entries");
  while (rows.step()) {
    std::string key = rows.columnText(0);
    const int64_t kind = rows.columnInt(1);
    if (kind == kKindInt) {
      const int64_t value = rows.columnInt(2);
      if (value < std::numeric_limits<int32_t>::min() ||
          value > std::numeric_limits<int32_t>::max()) {
        log("[save] warning: \"" + key + "\" holds " + std::to_string(value) +
            ", outside the integer range; ignored");
        continue;
      }
      loaded[std::move(key)] = static_cast<int32_t>(value);
    } else if (kind == kKindText) {
      loaded[std::move(key)] = rows.columnText(3);
    } else {
      log("[save] warning: \"" + key + "\" has unknown kind " + std::to_string(kind) + "; ignored");
    }
  }
  return loaded;
}

void SavedState::log(const std::string& line) const {
  if (!errorLog_) return;
  try {
    errorLog_(line);
  } catch (...) {
    // A failing logger must not turn into a failed save.
  }
}

SavedState::Stored SavedState::stored(const std::string& key) const {
  Stored entry;
  const auto it = cache_.find(key);
  if (it == cache_.end()) return entry;
  if (const auto* value = std::get_if<int32_t>(&it->second)) {
    entry.type = Stored::Type::kInt;
    entry.intValue = *value;
  } else {
    entry.type = Stored::Type::kText;
    entry.text = std::get<std::string>(it->second);
  }
  return entry;
}

// A read with the other type is a script's mistake the player never sees, so it goes to the
// developer's debug log, not the game's.
int32_t SavedState::getInt(const std::string& key) const {
  const auto it = cache_.find(key);
  if (it == cache_.end()) return 0;
  if (const auto* value = std::get_if<int32_t>(&it->second)) return *value;
  if (debugEnabled())
    logDebug("[save] \"" + key + "\" holds a text, read as a number; treated as absent");
  return 0;
}

std::string SavedState::getText(const std::string& key) const {
  const auto it = cache_.find(key);
  if (it == cache_.end()) return {};
  if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
  if (debugEnabled())
    logDebug("[save] \"" + key + "\" holds a number, read as a text; treated as absent");
  return {};
}

bool SavedState::hasKey(const std::string& key) const { return cache_.count(key) != 0; }

bool SavedState::setInt(const std::string& key, int32_t value) { return write(key, value); }

bool SavedState::setText(const std::string& key, const std::string& value) {
  return write(key, value);
}

std::string SavedState::indexed(const std::string& prefix, int index) {
  return prefix + std::to_string(index);
}

bool SavedState::write(const std::string& key, const Value& value) {
  if (batchDepth_ > 0) {
    // Inside a transaction: remember what the cache held, for a transaction that fails.
    if (!beforeBatch_.count(key)) {
      const auto it = cache_.find(key);
      beforeBatch_[key] = it == cache_.end() ? std::nullopt : std::optional<Value>(it->second);
    }
    cache_[key] = value;
    if (!db_) return false;
    if (batchFailed_) return false;
    try {
      put(key, value);
      return true;
    } catch (const DatabaseError& e) {
      batchFailed_ = true;
      batchErrorCode_ = e.code();
      batchError_ = e.what();
      return false;
    }
  }

  cache_[key] = value;
  // Without a file to write, the open already said once that this run's progress is not kept.
  if (!db_) return false;
  // One transaction: the value and the next save generation, committed (and synced) before
  // the call returns.
  try {
    db_->exec("BEGIN IMMEDIATE");
    put(key, value);
    commit();
    return true;
  } catch (const DatabaseError& e) {
    rollBack();
    writeFailed("could not save \"" + key + "\"", e.code(), e.what());
    return false;
  }
}

void SavedState::put(const std::string& key, const Value& value) {
  SqlStatement& put = std::holds_alternative<int32_t>(value) ? *putInt_ : *putText_;
  try {
    put.bind(1, std::string_view(key));
    if (const auto* number = std::get_if<int32_t>(&value)) {
      put.bind(2, int64_t{*number});
    } else {
      put.bind(2, std::string_view(std::get<std::string>(value)));
    }
    put.step();
    put.reset();
  } catch (const DatabaseError&) {
    put.reset();
    throw;
  }
}

void SavedState::commit() {
  // Read inside the transaction: another instance on the same save may have moved it on.
  setGeneration(*db_, nextSaveGeneration(generationOf(*db_)));
  db_->exec("COMMIT");
}

void SavedState::rollBack() noexcept {
  try {
    if (db_->inTransaction()) db_->exec("ROLLBACK");
  } catch (const DatabaseError&) {
    // The connection rolls back itself when it cannot; nothing was committed either way.
  }
}

void SavedState::writeFailed(const std::string& what, int code, const std::string& error) {
  writeFailure_ = code == Database::kFull ? "storage full" : "the save cannot be written";
  log("[save] " + what + ": " + error);
}

bool SavedState::transaction(const std::function<void()>& changes) {
  if (batchDepth_ > 0) {
    changes();
    return true;
  }
  batchFailed_ = false;
  batchError_.clear();
  beforeBatch_.clear();
  if (db_) {
    try {
      db_->exec("BEGIN IMMEDIATE");
    } catch (const DatabaseError& e) {
      batchFailed_ = true;
      batchErrorCode_ = e.code();
      batchError_ = e.what();
    }
  }
  batchDepth_ = 1;
  try {
    changes();
  } catch (...) {
    batchDepth_ = 0;
    finishBatch();
    throw;
  }
  batchDepth_ = 0;
  return finishBatch();
}

bool SavedState::finishBatch() {
  std::map<std::string, std::optional<Value>> before = std::move(beforeBatch_);
  beforeBatch_.clear();
  if (!db_) return false;
  if (!batchFailed_) {
    try {
      if (before.empty())
        db_->exec("COMMIT");  // nothing written: the generation stays
      else
        commit();
      return true;
    } catch (const DatabaseError& e) {
      batchErrorCode_ = e.code();
      batchError_ = e.what();
    }
  }
  rollBack();
  std::string keys;
  for (auto& [key, old] : before) {
    keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    if (old)
      cache_[key] = std::move(*old);
    else
      cache_.erase(key);
  }
  writeFailed(
      "could not save " + (keys.empty() ? std::string("a change") : keys) + " (none of them kept)",
      batchErrorCode_, batchError_);
  return false;
}

std::string SavedState::unsavedReason() const {
  if (!writeFailure_.empty()) return writeFailure_;
  if (!unsavedReason_.empty()) return unsavedReason_;  // why the open failed
  if (readOnly_) return "the save cannot be written";
  return {};
}

}  // namespace engine
