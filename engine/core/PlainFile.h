// PlainFile: a file of the data folder, opened for reading only when it is a plain file.
//
// Anything may sit in the player's data folder under a name the game uses: a FIFO (whose open
// waits for a writer for ever), a device (/dev/zero never ends), a folder, a link to somewhere
// else. Every file the game reads from there is opened through here: without following a link,
// without waiting, and refused unless it is a regular file, before a byte of it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// What is at `p` in a few words ("a FIFO", "a folder", "a symbolic link", ...) when it is not a
// regular file; nullopt for a regular file or when nothing has that name. Looks with lstat: no
// link is followed and nothing is opened.
std::optional<std::string> notARegularFile(const std::filesystem::path& p);

class PlainFile {
 public:
  // Opens `path`; with a folder descriptor, `path` is a name in that folder (openat).
  explicit PlainFile(const std::filesystem::path& path, int folderFd = -1);
  ~PlainFile();
  PlainFile(PlainFile&& other) noexcept;
  PlainFile& operator=(PlainFile&& other) noexcept;
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  // Nothing had that name (a quiet case: no file yet), as opposed to something that is not usable.
  bool missing() const { return missing_; }
  // Why it is not open, in a few words ("it is a FIFO", "No such file or directory", ...).
  const std::string& problem() const { return problem_; }
  // Its size when it was opened.
  std::uint64_t size() const { return size_; }

  // Reads exactly `size` bytes from where the last read ended; false on a short read or error.
  bool read(void* into, std::size_t size);
  // The whole file when it is at most `largest` bytes (checked before reading); nullopt else.
  std::optional<std::string> readAll(std::uint64_t largest);

 private:
  int fd_ = -1;
  bool missing_ = false;
  std::string problem_;
  std::uint64_t size_ = 0;
};

}  // namespace engine
