// TempFolder: a folder of one test's (or one benchmark run's) own under the system's temporary
// folder, removed with everything in it when the object goes. mkdtemp picks the name, so runs at
// the same time (ctest -j, or another checkout's tests on the same machine) never share a folder.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TempFolder {
 public:
  // Made at once as `base/prefix-XXXXXX`, readable by the user only; the prefix says whose a
  // folder is when a crashed run leaves one behind.
  explicit TempFolder(const std::string& prefix = "taxi-test",
                      const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make the folder " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    // Some tests take permissions away; give them back so that everything can go.
    // Each entry is opened before the walk goes into it; links are left alone, so that nothing
    // outside the folder changes.
    std::error_code walk, ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, walk);
         !walk && it != fs::recursive_directory_iterator(); it.increment(walk)) {
      if (!it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
