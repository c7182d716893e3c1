#include "engine/render/ProgramCache.h"

#include <epoxy/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/render/ProgramFile.h"
#include "engine/render/ProgramInterface.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kLargest = 64u << 20;  // no program comes near this: a broken file

std::string glString(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

// The formats the driver takes binaries in; empty when it has no program binaries.
std::vector<GLint> binaryFormats() {
  const bool api = epoxy_is_desktop_gl() ? epoxy_gl_version() >= 41 ||
                                               epoxy_has_gl_extension("GL_ARB_get_program_binary")
                                         : epoxy_gl_version() >= 30;
  if (!api) return {};
  GLint n = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &n);
  std::vector<GLint> formats(std::size_t(std::max(n, 0)));
  if (n > 0) glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
  return formats;
}

}  // namespace

ProgramCache::ProgramCache(fs::path folder, Log log)
    : folder_(std::move(folder)), log_(std::move(log)) {}

ProgramCache::~ProgramCache() {
  if (folderFd_ >= 0) ::close(folderFd_);
}

void ProgramCache::say(const std::string& line) const {
  if (log_) log_(line);
}

bool ProgramCache::openFolder() {
  // Every file is then named relative to this descriptor: the folder cannot be swapped for a link
  // after it was looked at.
  folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd_ >= 0) return true;
  const int error = errno;
  // With O_DIRECTORY a link says ENOTDIR, as a file does: lstat tells them apart.
  struct stat st {};
  const bool link = ::lstat(folder_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  const std::string why = link               ? "it is a symbolic link"
                          : error == ENOTDIR ? "it is not a folder"
                                             : std::strerror(error);
  say("[render] cannot keep compiled programs in '" + folder_.string() + "' (" + why +
      "): every start compiles them");
  warned_ = true;
  return false;
}

unsigned ProgramCache::program(const char* vertexSource, const char* fragmentSource,
                               std::string& error, const char* header) {
  if (!asked_ && !folder_.empty()) {
    asked_ = true;
    if (openFolder()) {
      formats_ = binaryFormats();
      driver_ = glString(GL_VENDOR) + '\n' + glString(GL_RENDERER) + '\n' + glString(GL_VERSION) +
                '\n' + glString(GL_SHADING_LANGUAGE_VERSION);
    }
  }
  if (formats_.empty()) {
    const unsigned p = compileProgram(vertexSource, fragmentSource, error, header);
    if (p) ++counts_.compiled;
    return p;
  }
  std::string key = driver_;
  for (const char* part : {header, vertexSource, fragmentSource}) {
    key += '\0';
    key += part;
  }
  const std::string name = fileFor(key);
  std::string fault;
  if (const unsigned p = load(name, key, vertexSource, fragmentSource, fault)) {
    ++counts_.loaded;
    return p;
  }
  if (!fault.empty()) {
    say("[render] " + (folder_ / name).string() + ": " + fault + "; compiled from the sources");
  }
  const unsigned p = compileProgram(vertexSource, fragmentSource, error, header, true);
  if (!p) return 0;
  ++counts_.compiled;
  keep(p, name, key, !fault.empty());
  return p;
}

std::string ProgramCache::fileFor(const std::string& key) const {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
  return name;
}

unsigned ProgramCache::load(const std::string& name, const std::string& key,
                            const char* vertexSource, const char* fragmentSource,
                            std::string& fault) {
  const auto file = ProgramFile::read(name, folderFd_, fault);
  if (!file) return 0;
  if (file->key != key) {
    fault = "it was built from other sources or by another driver";
    return 0;
  }
  // A format the driver does not take would raise a GL error; it is just a file to replace.
  if (std::find(formats_.begin(), formats_.end(), GLint(file->format)) == formats_.end()) {
    fault = "the driver does not take its binary format";
    return 0;
  }
  const GLuint p = glCreateProgram();
  glProgramBinary(p, file->format, file->binary.data(), GLsizei(file->binary.size()));
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    fault = "the driver refused its binary";
    glDeleteProgram(p);
    return 0;
  }
  // Linked, but a binary of another program links as well as this one's.
  const ProgramInterface active = activeInterface(p);
  if (active != declaredInterface(vertexSource, fragmentSource)) {
    fault = "its binary is another program's (" + active.describe() + ")";
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void ProgramCache::keep(unsigned program, const std::string& name, const std::string& key,
                        bool quiet) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0 || std::uint32_t(length) > kLargest) return;
  std::string binary(std::size_t(length), '\0');
  GLsizei got = 0;
  GLenum format = 0;
  glGetProgramBinary(program, length, &got, &format, binary.data());
  if (got <= 0) return;
  binary.resize(std::size_t(got));
  ProgramFile file;
  file.key = key;
  file.format = format;
  file.binary = std::move(binary);
  const std::string out = file.encode();
  if (out.size() > kLargestFile) return;  // would never be read back

  // Written aside in the folder itself and renamed into place, so that a game starting meanwhile
  // reads the whole file or none, and whatever had the name (a link, a FIFO, a broken file) is
  // replaced, never written through. The player's alone (0600), like everything in the data folder.
  const std::string part =
      name + ".part" + std::to_string(::getpid()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const int fd =
      ::openat(folderFd_, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool wrote = fd >= 0 && ::fchmod(fd, 0600) == 0;
  for (std::size_t at = 0; wrote && at < out.size();) {
    const ssize_t n = ::write(fd, out.data() + at, out.size() - at);
    if (n < 0 && errno == EINTR) continue;
    wrote = n > 0;
    if (wrote) at += std::size_t(n);
  }
  if (fd >= 0 && ::close(fd) != 0) wrote = false;
  if (wrote && ::renameat(folderFd_, part.c_str(), folderFd_, name.c_str()) == 0) {
    ++counts_.written;
    return;
  }
  if (fd >= 0) ::unlinkat(folderFd_, part.c_str(), 0);
  // A folder in the file's place cannot be replaced; its line was said when it was found.
  if (quiet || warned_) return;
  say("[render] cannot keep compiled programs in '" + folder_.string() +
      "': every start compiles them");
  warned_ = true;
}

}  // namespace engine
