/*
 * Wraps one SQLite connection and its compiled statements so that the handles are released by
 * destructors and SQLite's failures arrive as DatabaseError. A Database opens the file and hands
 * out SqlStatement objects, which borrow its connection pointer and read their error messages from
 * it. A statement is bound, stepped until it returns false, then reset before it is bound again.
 * An error's text and code belong to the connection and are overwritten by later calls, so they
 * are copied before any cleanup.
 */
#include "engine/store/Database.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <utility>

namespace engine {

// The header repeats these numbers because it does not include sqlite3.h; a mismatch stops the
// build here.
static_assert(Database::kOk == SQLITE_OK);
static_assert(Database::kError == SQLITE_ERROR);
static_assert(Database::kBusy == SQLITE_BUSY);
static_assert(Database::kLocked == SQLITE_LOCKED);
static_assert(Database::kReadOnly == SQLITE_READONLY);
static_assert(Database::kIoErr == SQLITE_IOERR);
static_assert(Database::kCorrupt == SQLITE_CORRUPT);
static_assert(Database::kFull == SQLITE_FULL);
static_assert(Database::kCantOpen == SQLITE_CANTOPEN);
static_assert(Database::kConstraint == SQLITE_CONSTRAINT);
static_assert(Database::kNotADb == SQLITE_NOTADB);

namespace {

[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what) {
  // sqlite3_errmsg describes the connection's last failure, which is more specific than
  // sqlite3_errstr(rc) (it names the missing table, the constraint, ...).
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db ? sqlite3_extended_errcode(db) : rc;
  // The low byte of an extended code is its primary code: 261 & 0xff is 5, busy. When the
  // connection recorded no failure, rc takes over, so the exception does not carry 0.
  if ((code & 0xff) == SQLITE_OK) code = rc;
  throw DatabaseError(what + ": " + message, code);
}

// "file:" URI of a path, for the options only URIs can carry. Everything but unreserved characters
// and slashes is escaped, so '?', '#' and '%' in a folder name stay part of the path.
std::string fileUri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // Bytes are taken as unsigned: a negative char would be invalid for isalnum and would index
  // outside kHex. '?' is 0x3F, so it becomes "%3F".
  for (const unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xf]);
    }
  }
  return uri;
}

}  // namespace

// ---- SqlStatement ----

SqlStatement::~SqlStatement() { sqlite3_finalize(stmt_); }

// The source is left with two null pointers; finalizing null does nothing, so its destructor is
// harmless.
SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

void SqlStatement::check(int rc, const char* what) const {
  if (rc != SQLITE_OK) fail(db_, rc, what);
}

// SQLite refuses a bind on a statement that has been stepped and not reset. Returning *this lets
// binds be chained.
SqlStatement& SqlStatement::bind(int index, int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value), "bind");
  return *this;
}

SqlStatement& SqlStatement::bind(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value), "bind");
  return *this;
}

SqlStatement& SqlStatement::bind(int index, std::string_view text) {
  // SQLite takes the length as an int. A larger size could turn negative in the cast, which means
  // "read up to the first NUL".
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    throw DatabaseError("bind: text too long", SQLITE_TOOBIG);
  }
  // A null data pointer would bind NULL; an empty view must stay an empty text.
  const char* data = text.data() ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may be
  // gone by the time of step().
  check(sqlite3_bind_text(stmt_, index, data, static_cast<int>(text.size()), SQLITE_TRANSIENT),
        "bind");
  return *this;
}

SqlStatement& SqlStatement::bindNull(int index) {
  check(sqlite3_bind_null(stmt_, index), "bind");
  return *this;
}

bool SqlStatement::step() {
  if (!stmt_) throw DatabaseError("step: statement not prepared", SQLITE_MISUSE);
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Capture the message before the reset, then leave the statement reusable.
  std::string message = sqlite3_errmsg(db_);
  int code = sqlite3_extended_errcode(db_);
  if ((code & 0xff) == SQLITE_OK) code = rc;
  sqlite3_reset(stmt_);
  throw DatabaseError(message, code);
}

// sqlite3_reset returns the last step's error again, so its result is ignored here. Parameters not
// bound again count as NULL in the next run.
void SqlStatement::reset() noexcept {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int SqlStatement::columnCount() const { return sqlite3_column_count(stmt_); }

bool SqlStatement::columnIsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int64_t SqlStatement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqlStatement::columnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

// NULL comes back as an empty string, the same as an empty text; columnIsNull tells them apart.
// Using the byte count keeps NULs inside the text.
std::string SqlStatement::columnText(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  // Ask for the size after the text: the conversion to text may change it.
  int size = sqlite3_column_bytes(stmt_, column);
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

// ---- Database ----

Database::Database(const std::filesystem::path& file, unsigned flags) : file_(file) {
  int sqliteFlags = 0;
  if (flags & kOpenReadOnly) sqliteFlags |= SQLITE_OPEN_READONLY;
  if (flags & kOpenReadWrite) sqliteFlags |= SQLITE_OPEN_READWRITE;
  if (flags & kOpenCreate) sqliteFlags |= SQLITE_OPEN_CREATE;
  std::string name = file.string();
  // SQLite accepts immutable only as a URI parameter. "/a?b/s.db" becomes
  // "file:/a%3Fb/s.db?immutable=1", where the one remaining '?' starts the parameters.
  if (flags & kOpenImmutable) {
    sqliteFlags |= SQLITE_OPEN_URI;
    name = fileUri(file) + "?immutable=1";
  }
  int rc = sqlite3_open_v2(name.c_str(), &db_, sqliteFlags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite hands back a connection even on failure, to carry the message; release it.
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    int code = db_ ? sqlite3_extended_errcode(db_) : rc;
    // The destructor does not run when a constructor throws, so the handle is released here, after
    // the message has been copied out of it.
    close();
    throw DatabaseError("open " + file.string() + ": " + message, code);
  }
  // From here on SQLite's calls may return extended codes, so a comparison with a primary code
  // needs the low byte.
  sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() { close(); }

Database::Database(Database&& other) noexcept
    : file_(std::move(other.file_)), db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::move(other.file_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void Database::close() noexcept {
  // close_v2 defers the close until statements still alive are finalized, so the order in
  // which owners drop the connection and its statements does not matter.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout) {
  auto ms = timeout.count();
  // Zero means no waiting at all. The upper limit, about 24 days, keeps the cast to int from
  // overflowing.
  if (ms < 0) ms = 0;
  if (ms > INT_MAX) ms = INT_MAX;
  int rc = sqlite3_busy_timeout(db_, static_cast<int>(ms));
  if (rc != SQLITE_OK) fail(db_, rc, "busy timeout");
}

// Statements before the failing one keep their effect, and a transaction begun earlier may still
// be open; the caller has to roll it back.
void Database::exec(const std::string& sql) {
  char* error = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    int code = sqlite3_extended_errcode(db_);
    if ((code & 0xff) == SQLITE_OK) code = rc;
    throw DatabaseError(message, code);
  }
}

SqlStatement Database::prepare(std::string_view sql) {
  if (sql.size() > static_cast<size_t>(INT_MAX)) {
    throw DatabaseError("prepare: statement too long", SQLITE_TOOBIG);
  }
  sqlite3_stmt* stmt = nullptr;
  // The length is passed because a view need not end in NUL. Only the first statement in the text
  // is compiled; exec runs several.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    fail(db_, rc, "prepare");
  }
  // SQLite reports success with a null statement when the text holds only spaces or comments.
  if (!stmt) throw DatabaseError("prepare: empty statement", SQLITE_MISUSE);
  return SqlStatement(db_, stmt);
}

// Later rows are never stepped to, and the statement is finalized on return, which ends its read.
// An integer is converted: a user_version of 7 gives "7".
std::optional<std::string> Database::queryText(std::string_view sql) {
  SqlStatement statement = prepare(sql);
  if (!statement.step() || statement.columnIsNull(0)) return std::nullopt;
  return statement.columnText(0);
}

// With extended codes switched on, sqlite3_errcode returns them too, hence the mask.
int Database::lastErrorCode() const { return sqlite3_errcode(db_) & 0xff; }

int Database::lastExtendedErrorCode() const { return sqlite3_extended_errcode(db_); }

std::string Database::errorText() const { return sqlite3_errmsg(db_); }

int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

// Only INSERT, UPDATE and DELETE set this count; after a SELECT it still shows the earlier one.
int Database::changes() const { return sqlite3_changes(db_); }

// Tells what SQLite actually granted: a file opened for writing can still end up read-only.
bool Database::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

// SQLite ends a transaction by itself after some errors, such as a full disk, so ask this before
// sending ROLLBACK.
bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

}  // namespace engine
