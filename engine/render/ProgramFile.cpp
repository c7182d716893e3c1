/*
 * Packs a program's key, format and binary into one string and unpacks it again. encode() and
 * decode() must keep the same order of parts, and read() passes a file's bytes to decode() once
 * its size is accepted.
 */
#include "engine/render/ProgramFile.h"

#include <cstring>

#include "engine/core/PlainFile.h"

namespace engine {

namespace {

constexpr std::string_view kTag = "taxi GL program 1\n";
constexpr std::uint32_t kLargest = 64u << 20;  // no program comes near this: a broken file

void put(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

bool take(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  std::memcpy(&v, in.data(), 4);
  in.remove_prefix(4);
  return true;
}

// The size is checked before the cut: a size of 5 with 3 bytes left fails. The part is a view into
// the input, not a copy.
bool take(std::string_view& in, std::string_view& part) {
  std::uint32_t n = 0;
  if (!take(in, n) || n > kLargest || in.size() < n) return false;
  part = in.substr(0, n);
  in.remove_prefix(n);
  return true;
}

}  // namespace

std::string ProgramFile::encode() const {
  std::string out(kTag);
  put(out, std::uint32_t(key.size()));
  out += key;
  put(out, format);
  put(out, std::uint32_t(binary.size()));
  out += binary;
  return out;
}

std::optional<ProgramFile> ProgramFile::decode(std::string_view rest, std::string& fault) {
  // substr shortens itself on short input, so a truncated tag just compares unequal.
  if (rest.substr(0, kTag.size()) != kTag) {
    fault = "it is not a program file";
    return std::nullopt;
  }
  rest.remove_prefix(kTag.size());
  std::string_view key, binary;
  ProgramFile file;
  // Leftover bytes count as broken too: a 3-byte key and a 5-byte binary need exactly 18+4+3+4+4+5
  // = 38 bytes.
  if (!take(rest, key) || !take(rest, file.format) || !take(rest, binary) || !rest.empty()) {
    fault = "it is broken";
    return std::nullopt;
  }
  // Copied out of the views, since read()'s buffer dies on return.
  file.key = key;
  file.binary = binary;
  return file;
}

std::optional<ProgramFile> ProgramFile::read(const std::string& name, int folderFd,
                                             std::string& fault) {
  // Kind and size are known from the opened descriptor before a byte is read.
  PlainFile file(name, folderFd);
  if (!file) {
    // A missing file leaves the fault untouched, so the caller can tell it from a bad one.
    if (!file.missing()) fault = file.problem();
    return std::nullopt;
  }
  if (file.size() > kLargestFile) {
    fault = "it is " + std::to_string(file.size()) + " bytes, more than any program";
    return std::nullopt;
  }
  const auto data = file.readAll(kLargestFile);
  if (!data) {
    fault = "it could not be read whole";
    return std::nullopt;
  }
  return decode(*data, fault);
}

}  // namespace engine
