// SavedState: everything the game keeps between runs, as typed key/value entries.
//
// Owned by the app (one per process), handed to the engine; scripts reach it through
// engine::savedState(). Backed by SQLite in WAL mode in the data folder ("save.db").
//
// Contract:
//  - keys are case-sensitive; values are 32-bit signed integers or texts;
//  - an absent integer reads 0, an absent text reads "" (and an entry of the other type reads
//    the same as absent, with a debug line: a key is always used with one type);
//  - every write is committed before the call returns (a kill -9 the next instant loses nothing),
//    and raises the file's save generation, by which a -wal that is not the file's own is known
//    and kept aside instead of replayed into it (WalCheck.h);
//  - reads come from an in-memory cache filled at open;
//  - a file SQLite cannot open as a database, or one that fails its integrity check (an index out
//    of step with its rows among others), is moved aside (never deleted), an error line is
//    logged and a fresh file is started;
//  - a file that is intact but cannot be written (read-only file or folder) is read and kept as it
//    is; one error line says progress will not be saved, and writes return false. A file that
//    cannot even be read is left alone too: the run starts empty and is not saved;
//  - anything but a regular file under the save's name or one of its companions' (a FIFO, a
//    folder, a device, a symbolic link) is a save that cannot be opened: it is left where and as
//    it is, one error line says so, and the run starts empty and is not saved. Nothing is opened
//    before that is known, so nothing waits on a FIFO and no link is followed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class Database;
class SqlStatement;

class SavedState {
 public:
  using Log = std::function<void(const std::string&)>;

  // Opens (or creates) the save file. errorLog receives one tagged line per fault; it may be empty.
  explicit SavedState(std::filesystem::path file, Log errorLog = {});
  ~SavedState();
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

  // What is stored under a key, as it is: for tools (the automation driver) that show an entry
  // whatever its type. Never logs.
  struct Stored {
    enum class Type { kNone, kInt, kText };
    Type type = Type::kNone;
    int32_t intValue = 0;  // the value of an integer entry, else 0 (as getInt reads it)
    std::string text;      // the value of a text entry, else "" (as getText reads it)
    bool exists() const { return type != Type::kNone; }
  };
  Stored stored(const std::string& key) const;

  int32_t getInt(const std::string& key) const;
  std::string getText(const std::string& key) const;
  bool hasKey(const std::string& key) const;
  // Both return false when the write could not be committed (logging the key, unless the open
  // already said that nothing is saved this run); the cache still holds the new value so the
  // running game stays consistent with what the player just saw.
  bool setInt(const std::string& key, int32_t value);
  bool setText(const std::string& key, const std::string& value);

  // Runs `changes` as one transaction: the writes it makes are committed together, with one
  // raise of the save generation, or none of them are. Reads inside see the values written so
  // far. True when everything was committed by the time it returns. When the commit fails (a
  // full disk, a file that went read-only) the cache goes back to what the file holds, so the
  // screen can show what is saved, one line is logged, and the result is false. In a run with no
  // file to write the writes stay in the cache, as single writes do, and the result is false.
  // When `changes` throws, what it wrote before is committed (as single writes would have
  // been) and the exception goes on. A transaction inside another one joins it and returns true:
  // the outer one tells.
  bool transaction(const std::function<void()>& changes);

  // Why this run's progress is not being saved, in a few words for the player ("storage full",
  // "the save cannot be opened", "the save is read-only"); empty while the save is open and every
  // write so far has been committed. A write that failed keeps its reason for the rest of the
  // run; the details went to the error log.
  std::string unsavedReason() const;

  // "car" + 2 -> "car2": prefix followed by the index in decimal, no sign padding or separator.
  static std::string indexed(const std::string& prefix, int index);

  const std::filesystem::path& file() const { return file_; }
  // Whether this run's progress is kept: false when the save could not be opened for writing, so
  // that every write returns false.
  bool persistent() const { return db_ != nullptr; }
  // Where a bad file was moved to at open, if that happened.
  const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }

 private:
  using Value = std::variant<int32_t, std::string>;
  enum class OpenOutcome { kOpen, kBadFile, kFailed };
  bool write(const std::string& key, const Value& value);
  // The upsert itself, inside a transaction that is already open. Throws DatabaseError.
  void put(const std::string& key, const Value& value);
  void commit();  // raises the generation and commits the open transaction; throws
  void rollBack() noexcept;
  bool finishBatch();  // commits the transaction's writes, or rolls the file and cache back
  void writeFailed(const std::string& what, int code, const std::string& error);
  void openOrStart();
  OpenOutcome open(std::string& reason, const std::string& readOnlyWhy, bool ignoreLog);
  // Moves a -wal that is not the file's own aside (one line); false when it had to stay.
  bool keepForeignLogAside();
  std::map<std::string, Value> load(Database& db) const;
  void log(const std::string& line) const;

  std::filesystem::path file_;
  Log errorLog_;
  std::unique_ptr<Database> db_;
  bool readOnly_ = false;  // the file was only read: db_ stays empty
  std::map<std::string, Value> cache_;
  std::optional<std::filesystem::path> movedAside_;
  std::string unsavedReason_;
  // Prepared once and kept: one upsert per value type. Declared after db_ so they go first.
  std::unique_ptr<SqlStatement> putInt_;
  std::unique_ptr<SqlStatement> putText_;

  // The write side's own state: an open transaction's depth and what the cache held before it,
  // and why a write failed.
  int batchDepth_ = 0;
  bool batchFailed_ = false;
  int batchErrorCode_ = 0;
  std::string batchError_;
  std::map<std::string, std::optional<Value>> beforeBatch_;
  std::string writeFailure_;  // "" until a write fails
};

}  // namespace engine
