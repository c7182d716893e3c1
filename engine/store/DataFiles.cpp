/*
 * Prepares the names around an SQLite file before it is opened, and renames aside a file that must
 * not be used. SavedState creates the folder, has the names and the header checked, and only then
 * creates or opens the file; moveAside follows when the file turns out bad. No state is kept
 * between calls, and the create functions and moveAside hand file system failures back in their
 * results.
 */
#include "engine/store/DataFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/core/PlainFile.h"

namespace engine {

namespace fs = std::filesystem;

std::string utcStamp() {
  using namespace std::chrono;
  // Cut to whole seconds first, so that taking off the day leaves the time of day: 3661 s past
  // midnight prints as T010101Z.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss hms{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return text;
}

bool pathTaken(const fs::path& p) {
  std::error_code ec;
  // symlink_status looks at a link itself, so a dangling one counts. An error other than "not
  // found", such as a denied folder, also counts as taken.
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
  return fs::path(p.string().append(suffix));
}

std::error_code createPrivateFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Collects from the deepest folder up: for a/b/c with only a present, a/b/c and then a/b.
  for (fs::path p = folder; !p.empty() && !pathTaken(p); p = p.parent_path()) {
    missing.push_back(p);
    // The root is its own parent, so without this the walk might not end.
    if (p == p.parent_path()) break;
  }
  // Backwards, because mkdir needs the parent to exist.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // mkdir's mode goes through the umask, which can only take bits away; chmod then sets 0700
    // exactly, so the folder is never open to others in between.
    if (::mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;  // made by someone else meanwhile: theirs, left alone
      return {errno, std::generic_category()};
    }
    if (::chmod(it->c_str(), 0700) != 0) return {errno, std::generic_category()};
  }
  // Also covers a name that was already there or appeared meanwhile: it must be a folder or a link
  // to one.
  if (!fs::is_directory(folder, ec))
    return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::error_code createPrivateFile(const fs::path& file) {
  // O_EXCL makes the look and the creation one step, so an existing file is never opened.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return {};
    return {errno, std::generic_category()};
  }
  std::error_code ec;
  // Restores bits the umask took: 0277 would have left 0400.
  if (::fchmod(fd, 0600) != 0) ec = {errno, std::generic_category()};
  ::close(fd);
  return ec;
}

bool notADatabaseFile(const fs::path& p) {
  PlainFile f(p);
  // An empty file passes, since SQLite takes it as a new database.
  if (!f || f.size() == 0) return false;
  char head[16] = {};
  const bool whole = f.read(head, sizeof head);
  static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                      'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  return !whole || std::memcmp(head, kMagic, sizeof head) != 0;
}

std::optional<std::string> notAPlainDatabase(const fs::path& file) {
  auto look = [](const fs::path& p) -> std::optional<std::string> {
    if (const auto what = notARegularFile(p)) return p.string() + " is " + *what + ", not a file";
    return std::nullopt;
  };
  if (auto why = look(file)) return why;
  for (const char* suffix : kDatabaseCompanions) {
    if (auto why = look(withSuffix(file, suffix))) return why;
  }
  return std::nullopt;
}

std::string MovedAside::companionList() const {
  std::string list;
  for (const fs::path& p : companions) list += (list.empty() ? " (with " : ", ") + p.string();
  if (!list.empty()) list += ")";
  return list;
}

MovedAside moveAside(const fs::path& file, std::string_view tag,
                     std::span<const char* const> companions) {
  MovedAside moved;
  // rename() replaces what it finds, so pick a name that is free for the file and for each
  // companion it may carry.
  const std::string base = file.string() + "." + std::string(tag) + "-" + utcStamp();
  constexpr int kMaxAttempts = 1000;
  fs::path candidate;
  for (int n = 1; n <= kMaxAttempts && candidate.empty(); ++n) {
    fs::path name = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    bool taken = pathTaken(name);
    // One taken companion name rules out the whole candidate, so the set keeps a common base.
    for (const char* suffix : companions) taken = taken || pathTaken(withSuffix(name, suffix));
    if (!taken) candidate = std::move(name);
  }
  if (candidate.empty()) {
    moved.error = "no free name next to it";
    return moved;
  }

  std::error_code ec;
  // The main file goes first: if this fails, nothing has moved.
  fs::rename(file, candidate, ec);
  if (ec) {
    moved.error = ec.message();
    return moved;
  }
  // Set before the companions move, so a later failure leaves both target and error filled and
  // complete() false; the file is not moved back.
  moved.target = candidate;
  for (const char* suffix : companions) {
    const fs::path from = withSuffix(file, suffix);
    if (!pathTaken(from)) continue;
    const fs::path to = withSuffix(candidate, suffix);
    fs::rename(from, to, ec);
    if (ec) {
      moved.error = "could not move " + from.string() + ": " + ec.message();
      return moved;
    }
    moved.companions.push_back(to);
  }
  return moved;
}

}  // namespace engine
