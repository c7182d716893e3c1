#include "sdk/ads/Delivery.h"

namespace sdk::ads {

Delivery::Delivery(bool onMainLoop, PostToMain postToMain)
    : onMainLoop_(onMainLoop), postToMain_(std::move(postToMain)) {
  if (!onMainLoop_) worker_ = std::thread([this] { run(); });
}

Delivery::~Delivery() { stop(); }

void Delivery::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    outstanding_.fetch_sub(queue_.size(), std::memory_order_release);
    queue_.clear();
  }
  wake_.notify_all();
  idle_.notify_all();
  if (!worker_.joinable()) return;
  if (worker_.get_id() == std::this_thread::get_id())
    worker_.detach();  // the last owner let go from inside a handler: the loop ends by itself
  else
    worker_.join();
}

void Delivery::deliver(Task task) {
  if (onMainLoop_ && postToMain_) {
    postToMain_(std::move(task));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
    outstanding_.fetch_add(1, std::memory_order_relaxed);
  }
  wake_.notify_one();
}

uint64_t Delivery::drain() {
  // Nothing handed in, nothing running: what has run is all there is. The count drops only after
  // an event's work is done, so its effects are seen here too.
  if (outstanding_.load(std::memory_order_acquire) == 0)
    return ran_.load(std::memory_order_acquire);
  std::unique_lock lock(mutex_);
  if (onMainLoop_) {
    // Held for the caller: run them here, one at a time, without the lock.
    while (!stopping_ && !queue_.empty()) {
      Task task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        task();
      } catch (...) {
      }
      task = nullptr;
      lock.lock();
      ran_.fetch_add(1, std::memory_order_relaxed);
      outstanding_.fetch_sub(1, std::memory_order_release);
    }
    return ran_.load(std::memory_order_relaxed);
  }
  idle_.wait(lock, [&] { return stopping_ || (queue_.empty() && !busy_); });
  return ran_.load(std::memory_order_relaxed);
}

void Delivery::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A handler's failure is the game's business; the SDK goes on delivering.
    }
    task = nullptr;  // release what the task holds before the next one starts
    lock.lock();
    busy_ = false;
    ran_.fetch_add(1, std::memory_order_relaxed);
    outstanding_.fetch_sub(1, std::memory_order_release);
    if (queue_.empty()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace sdk::ads
