// Helpers shared by the saved-state tests: raw file access, a plain SQLite connection outside
// SavedState, and a way to run a check as an ordinary user. Their scratch folders are TempFolders.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace store_test {

namespace fs = std::filesystem;

using testsupport::TempFolder;

inline std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline fs::path companion(const fs::path& file, const char* suffix) {
  return fs::path(file.string() + suffix);
}

// Runs SQL on the file with a plain connection, outside SavedState; returns the first column of
// every row.
inline std::vector<std::string> rawQuery(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << file;
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  const char* tail = sql.c_str();
  while (*tail && sqlite3_prepare_v2(db, tail, -1, &st, &tail) == SQLITE_OK && st) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(st, 0);
      rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    st = nullptr;
  }
  sqlite3_close(db);
  return rows;
}

// Sets the process's umask for a scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// The permission bits of a file in octal ("0600"), as chmod takes them.
inline std::string modeOf(const fs::path& p) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o",
                static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask));
  return text;
}

// The file names in a folder, sorted.
inline std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Mode bits only stop ordinary users: root reads and writes through them. As root, the check
// runs in a child process that has given up root for the "nobody" ids, inside `dir` (handed to
// that user first); its failures are printed by the child and fail the test here. Returns false
// (and the caller skips) when root cannot give its rights up here.
inline bool runAsOrdinaryUser(const fs::path& dir, const std::function<void()>& check) {
  if (geteuid() != 0) {
    check();
    return true;
  }
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  if (chown(dir.c_str(), kNobody, kNogroup) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(77);
    check();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the check run as an ordinary user failed (its failures are printed above)";
  return true;
}

}  // namespace store_test
