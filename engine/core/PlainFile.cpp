#include "engine/core/PlainFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {

namespace {

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

}  // namespace

std::optional<std::string> notARegularFile(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return std::string("not to be looked at (") + std::strerror(errno) + ")";
  }
  if (S_ISREG(st.st_mode)) return std::nullopt;
  return kindOf(st.st_mode);
}

PlainFile::PlainFile(const std::filesystem::path& path, int folderFd) {
  // O_NONBLOCK: the open of a FIFO or a device returns at once instead of waiting; it is refused
  // below anyway. O_NOFOLLOW: a link in place of the file is not the file.
  const int fd = ::openat(folderFd < 0 ? AT_FDCWD : folderFd, path.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    missing_ = errno == ENOENT;
    problem_ = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem_ = std::strerror(errno);
    ::close(fd);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    problem_ = "it is " + kindOf(st.st_mode);
    ::close(fd);
    return;
  }
  // A regular file reads the same either way; blocking reads make short reads mean the end.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
}

PlainFile::~PlainFile() {
  if (fd_ >= 0) ::close(fd_);
}

PlainFile::PlainFile(PlainFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      missing_(other.missing_),
      problem_(std::move(other.problem_)),
      size_(other.size_) {}

PlainFile& PlainFile::operator=(PlainFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    missing_ = other.missing_;
    problem_ = std::move(other.problem_);
    size_ = other.size_;
  }
  return *this;
}

bool PlainFile::read(void* into, std::size_t size) {
  if (fd_ < 0) return false;
  auto* at = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = ::read(fd_, at, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::string> PlainFile::readAll(std::uint64_t largest) {
  if (fd_ < 0 || size_ > largest) return std::nullopt;
  std::string data(static_cast<std::size_t>(size_), '\0');
  if (!read(data.data(), data.size())) return std::nullopt;
  // Grown since it was opened (someone writing it now): not the file that was measured.
  char more = 0;
  if (::read(fd_, &more, 1) != 0) return std::nullopt;
  return data;
}

}  // namespace engine
