// Routine: a timed routine written as a C++20 coroutine.
//
//   engine::Routine move(float wait) {
//     co_await engine::waitSeconds(wait);      // game time: frozen while the time scale is 0
//     ...
//   }
//   startRoutine(move(0.2f));
//
// A routine runs at once, inside the call, up to its first wait. The engine resumes it in step 5
// of a later frame: a game-time or real-time wait ends at the first frame at or after its moment
// and never in the frame that started it; nextFrame() ends in the next frame. A routine stops
// (its frame is destroyed) when its object is switched off or destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

enum class WaitKind { none, gameTime, realTime, nextFrame };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::none;
    double until = 0;        // moment on the wait's clock
    uint64_t waitFrame = 0;  // frame in which the wait began
    std::exception_ptr failure;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { failure = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool done() const { return !h_ || h_.done(); }
  Handle release() { return std::exchange(h_, {}); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

namespace detail {
double gameTimeNow();
double realTimeNow();
uint64_t frameNow();
}  // namespace detail

struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = kind;
    p.waitFrame = detail::frameNow();
    p.until = kind == WaitKind::realTime ? detail::realTimeNow() + seconds
                                         : detail::gameTimeNow() + seconds;
  }
  void await_resume() const noexcept {}
};

inline WaitAwaiter waitSeconds(double s) { return {WaitKind::gameTime, s}; }
inline WaitAwaiter waitRealSeconds(double s) { return {WaitKind::realTime, s}; }
inline WaitAwaiter nextFrame() { return {WaitKind::nextFrame, 0}; }

}  // namespace engine
