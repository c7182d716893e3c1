#include "engine/render/ProgramCache.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace engine {

namespace {

namespace fs = std::filesystem;

// A file: the tag, then the key, then the driver's binary format and the binary, each with its
// size in front (native byte order: a file never leaves the machine that wrote it).
constexpr std::string_view kTag = "taxi GL program 1\n";
constexpr std::uint32_t kLargest = 64u << 20;  // no program comes near this: a broken file

void put(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

bool take(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  std::memcpy(&v, in.data(), 4);
  in.remove_prefix(4);
  return true;
}

bool take(std::string_view& in, std::string_view& part) {
  std::uint32_t n = 0;
  if (!take(in, n) || n > kLargest || in.size() < n) return false;
  part = in.substr(0, n);
  in.remove_prefix(n);
  return true;
}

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

unsigned ProgramCache::program(const char* vertexSource, const char* fragmentSource,
                               std::string& error, const char* header) {
  if (!asked_ && !folder_.empty()) {
    asked_ = true;
    formats_ = binaryFormats();
    driver_ = glString(GL_VENDOR) + '\n' + glString(GL_RENDERER) + '\n' + glString(GL_VERSION) +
              '\n' + glString(GL_SHADING_LANGUAGE_VERSION);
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
  const fs::path file = fileFor(key);
  if (const unsigned p = load(file, key)) {
    ++counts_.loaded;
    return p;
  }
  const unsigned p = compileProgram(vertexSource, fragmentSource, error, header, true);
  if (!p) return 0;
  ++counts_.compiled;
  keep(p, file, key);
  return p;
}

fs::path ProgramCache::fileFor(const std::string& key) const {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
  return folder_ / name;
}

unsigned ProgramCache::load(const fs::path& file, const std::string& key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string_view rest = data, storedKey, binary;
  std::uint32_t format = 0;
  if (rest.substr(0, kTag.size()) != kTag) return 0;
  rest.remove_prefix(kTag.size());
  if (!take(rest, storedKey) || storedKey != key || !take(rest, format) || !take(rest, binary) ||
      !rest.empty())
    return 0;
  // A format the driver does not take would raise a GL error; it is just a file to replace.
  if (std::find(formats_.begin(), formats_.end(), GLint(format)) == formats_.end()) return 0;
  const GLuint p = glCreateProgram();
  glProgramBinary(p, format, binary.data(), GLsizei(binary.size()));
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  glDeleteProgram(p);
  return 0;
}

void ProgramCache::keep(unsigned program, const fs::path& file, const std::string& key) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0 || std::uint32_t(length) > kLargest) return;
  std::string binary(std::size_t(length), '\0');
  GLsizei got = 0;
  GLenum format = 0;
  glGetProgramBinary(program, length, &got, &format, binary.data());
  if (got <= 0) return;
  binary.resize(std::size_t(got));
  std::string out(kTag);
  put(out, std::uint32_t(key.size()));
  out += key;
  put(out, format);
  put(out, std::uint32_t(binary.size()));
  out += binary;

  // Written aside and renamed into place, so that a game starting meanwhile reads the whole file
  // or none; the player's alone (0600), like everything in the data folder.
  std::error_code ec;
  const fs::path part = fs::path(file).concat(
      ".part" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  bool wrote = false;
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, ec);
    wrote = f && !ec && f.write(out.data(), std::streamsize(out.size()));
  }
  if (wrote) fs::rename(part, file, ec);
  if (!wrote || ec) {
    fs::remove(part, ec);
    if (!warned_ && log_)
      log_("[render] cannot keep compiled programs in '" + folder_.string() +
           "': every start compiles them");
    warned_ = true;
    return;
  }
  ++counts_.written;
}

}  // namespace engine
