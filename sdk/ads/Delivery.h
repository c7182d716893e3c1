// Delivery: how an SDK stand-in hands its events and callbacks to the game. By default on a
// worker thread of its own, as real SDKs may; or, when asked, on the game's main loop through the
// function given (the engine's postToMain), like an SDK that marshals its callbacks itself.
//
// Either way the events of one Delivery arrive one at a time, in the order they were handed in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sdk::ads {

class Delivery {
 public:
  using Task = std::function<void()>;
  using PostToMain = std::function<void(Task)>;

  // Starts the worker at once unless onMainLoop. Main-loop delivery without a postToMain keeps
  // the events until drain() runs them on the caller's thread (tests without an engine).
  Delivery(bool onMainLoop, PostToMain postToMain);
  ~Delivery();
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;

  void deliver(Task task);
  // Blocks until every event handed in so far, and every event those handed in meanwhile, has
  // run. Headless runs call it once a frame so that they repeat exactly. Never call it from
  // the worker itself. Returns how many events have run since this Delivery began.
  uint64_t drain();
  // Lets the event that is running end, drops the rest and joins the worker; later events are
  // dropped. Called before the stand-in's state goes away.
  void stop();
  bool onMainLoop() const { return onMainLoop_; }

 private:
  void run();

  const bool onMainLoop_;
  PostToMain postToMain_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Task> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  // Events handed in and not yet run to their end, and events run. Both change under the mutex;
  // drain() reads them without it, so that a frame with nothing to deliver takes no lock.
  std::atomic<uint64_t> outstanding_{0};
  std::atomic<uint64_t> ran_{0};
  std::thread worker_;
};

}  // namespace sdk::ads
