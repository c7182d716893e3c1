// Freed memory goes back to the system: a level's worth of small blocks freed beneath a block that
// stays (the heap cannot shrink past it) leaves the process as large as before until the engine
// hands those pages back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/FreedMemory.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAXI_OWN_ALLOCATOR 1  // a sanitizer's allocator holds freed blocks back on purpose
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TAXI_OWN_ALLOCATOR 1
#endif
#endif

namespace {

[[maybe_unused]] long long residentBytes() {
  long long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(FreedMemory, PagesFreedInTheMiddleOfTheHeapLeaveTheProcess) {
#if !defined(__GLIBC__) || !defined(__linux__) || defined(TAXI_OWN_ALLOCATOR)
  GTEST_SKIP() << "the resident size is read from /proc, and only glibc's own allocator keeps "
                  "freed pages this way";
#else
  constexpr std::size_t kBlocks = 48 * 1024, kBlockSize = 1000;  // about 47 MiB, like a level
  std::vector<char*> blocks(kBlocks);
  for (auto& b : blocks) {
    b = static_cast<char*>(std::malloc(kBlockSize));
    std::memset(b, 1, kBlockSize);  // resident, as a scene's objects are
  }
  // Still in use above them all: the heap's top cannot come down past it.
  auto* pin = static_cast<char*>(std::malloc(kBlockSize));
  std::memset(pin, 1, kBlockSize);
  for (auto* b : blocks) std::free(b);
  const long long before = residentBytes();
  engine::returnFreedMemory();
  const long long after = residentBytes();
  std::free(pin);
  EXPECT_LT(after, before - 32LL * 1024 * 1024)
      << "resident " << before / 1024 << " kB before, " << after / 1024 << " kB after";
#endif
}

}  // namespace
