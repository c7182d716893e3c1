// DataFiles: what the game's SQLite files need from the file system around them.
//
// The saved state and the analytics stand-in both keep a database in the data folder and treat a
// bad one the same way: it is moved aside under a dated name, never deleted or overwritten, with
// the files SQLite keeps beside it, so a player or a developer can still look at it.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

// The files SQLite keeps beside a database. A stale one must never meet a fresh database of the
// same name, or SQLite would replay its old pages into it.
inline constexpr const char* kDatabaseCompanions[] = {"-wal", "-shm", "-journal"};

// The present moment in UTC as 20260131T235900Z, for the names of files kept aside.
std::string utcStamp();

// True when anything (a file, a folder, a dangling link) has that name.
bool pathTaken(const std::filesystem::path& p);
std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix);

// The player's data is theirs alone: whatever the umask, the folders the game makes for it are
// 0700 and its files 0600. SQLite gives a database's -wal, -shm and -journal the database's own
// mode, so creating the database file first is enough.
//
// Makes every missing folder on the way to `folder` (0700). A folder that is there is left as it
// is. Fails when something on the way is not a folder.
std::error_code createPrivateFolders(const std::filesystem::path& folder);
// Makes `file` empty with mode 0600 when nothing has that name; leaves anything there alone.
std::error_code createPrivateFile(const std::filesystem::path& file);

// A non-empty file that does not start with SQLite's magic is no database. Callers ask before
// SQLite opens the file: SQLite would otherwise "recover" (truncate) a -wal/-shm next to it, and
// the copy kept aside would no longer be what was there.
bool notADatabaseFile(const std::filesystem::path& p);

// Says which of the database's names (the file, its -wal, -shm or -journal) holds something that is
// not a regular file (a FIFO, a folder, a device, a link), and what; nullopt when each is a regular
// file or absent. Asked before SQLite opens anything: SQLite would follow the link or wait on the
// FIFO for ever. Such a database cannot be opened, and what is there is left exactly as it is.
std::optional<std::string> notAPlainDatabase(const std::filesystem::path& file);

struct MovedAside {
  std::filesystem::path target;                   // where the file went; empty when it stayed
  std::vector<std::filesystem::path> companions;  // where the companions that were there went
  std::string error;                              // why not everything moved; empty when it did

  bool complete() const { return !target.empty() && error.empty(); }
  // " (with a, b)" naming the moved companions, or "" when there were none.
  std::string companionList() const;
};

// Renames `file` to "<file>.<tag>-<UTC stamp>", adding "-2", "-3", ... until the name is free for
// the file and each of its companions, and moves each companion that exists (file + suffix) to
// the new name + the same suffix. Never deletes or replaces anything.
MovedAside moveAside(const std::filesystem::path& file, std::string_view tag,
                     std::span<const char* const> companions = {});

}  // namespace engine
