// AtomicShared<T>: a shared_ptr that one thread may replace while another reads it; every read
// sees either the old object or the new one, whole.
//
// std::atomic<std::shared_ptr<T>> says the same, but the one in GCC 12's library releases its
// internal lock with relaxed ordering after a read, which ThreadSanitizer rightly cannot prove
// safe; a plain mutex costs nothing at the rate ads are replaced and keeps our race test honest.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace game {

template <class T>
class AtomicShared {
 public:
  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return ptr_;
  }
  void store(std::shared_ptr<T> p) {
    {
      std::lock_guard lock(mutex_);
      std::swap(ptr_, p);
    }
    // `p` now holds the replaced object: dropped here, outside the lock.
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> ptr_;
};

}  // namespace game
