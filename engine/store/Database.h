// Database: one SQLite connection and its prepared statements, owned RAII-style.
//
// Everything that keeps data in SQLite (the saved state, the analytics stand-in) goes through
// here, so sqlite3.h stays inside engine/store/. Failures throw DatabaseError carrying SQLite's
// result code, so callers can tell a busy file from a broken one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& what, int extendedCode)
      : std::runtime_error(what), extendedCode_(extendedCode) {}
  // The primary result code (compare with Database::kBusy and friends).
  int code() const { return extendedCode_ & 0xff; }
  int extendedCode() const { return extendedCode_; }

 private:
  int extendedCode_;
};

// A prepared statement. Parameters and columns are numbered as in SQLite: parameters from 1
// (?1, ?2, ...), columns from 0. Kept open and reused: bind, step until done, reset.
class SqlStatement {
 public:
  SqlStatement() = default;
  ~SqlStatement();
  SqlStatement(SqlStatement&& other) noexcept;
  SqlStatement& operator=(SqlStatement&& other) noexcept;
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }

  SqlStatement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  SqlStatement& bind(int index, int64_t value);
  SqlStatement& bind(int index, double value);
  SqlStatement& bind(int index, std::string_view text);  // copied, may hold NULs
  SqlStatement& bindNull(int index);

  // Runs to the next row: true when a row is ready to read, false when the statement is done.
  // On failure the statement is reset (bindings kept) and DatabaseError is thrown.
  bool step();
  // Makes the statement ready to run again and clears its bindings.
  void reset() noexcept;

  int columnCount() const;
  bool columnIsNull(int column) const;
  int64_t columnInt(int column) const;
  double columnDouble(int column) const;
  std::string columnText(int column) const;

 private:
  friend class Database;
  SqlStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void check(int rc, const char* what) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Primary result codes callers branch on; the numbers are SQLite's own.
  static constexpr int kOk = 0;
  static constexpr int kError = 1;
  static constexpr int kBusy = 5;
  static constexpr int kLocked = 6;
  static constexpr int kReadOnly = 8;
  static constexpr int kIoErr = 10;
  static constexpr int kCorrupt = 11;
  static constexpr int kFull = 13;
  static constexpr int kCantOpen = 14;
  static constexpr int kConstraint = 19;
  static constexpr int kNotADb = 26;

  enum OpenFlags : unsigned {
    kOpenReadOnly = 1u << 0,
    kOpenReadWrite = 1u << 1,
    kOpenCreate = 1u << 2,  // with kOpenReadWrite: create the file when absent
    // With kOpenReadOnly: SQLite takes the file as one nobody changes, so it needs no -shm or
    // locks (a database in a read-only folder). Only sound when no -wal or -journal is there:
    // SQLite would ignore them.
    kOpenImmutable = 1u << 3,
  };

  // Opens the file. Throws DatabaseError when SQLite refuses. SQLite opens lazily, so a file
  // that is not a database usually only fails at the first statement.
  explicit Database(const std::filesystem::path& file,
                    unsigned flags = kOpenReadWrite | kOpenCreate);
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::filesystem::path& file() const { return file_; }

  // How long a statement waits on another connection's lock before failing with kBusy.
  void setBusyTimeout(std::chrono::milliseconds timeout);

  // Runs one or more statements, discarding any rows. Throws DatabaseError.
  void exec(const std::string& sql);
  SqlStatement prepare(std::string_view sql);
  // The first column of the first row as text (handy for PRAGMAs); nullopt when there is no
  // row or the value is NULL.
  std::optional<std::string> queryText(std::string_view sql);

  int lastErrorCode() const;  // primary code of the most recent failure on this connection
  int lastExtendedErrorCode() const;
  std::string errorText() const;
  int64_t lastInsertRowId() const;
  int changes() const;  // rows changed by the most recent statement
  bool readOnly() const;
  bool inTransaction() const;  // a BEGIN without its COMMIT or ROLLBACK yet

 private:
  void close() noexcept;

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
};

}  // namespace engine
