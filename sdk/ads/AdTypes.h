// AdTypes: the small value types and the event type shared by the two ad SDK interfaces
// (AdvertisingSdk.h, VideoNetwork.h) and their local stand-ins (LocalAds.h).
//
// Events are multicast, like the events of the SDKs they model: handlers are added one after the
// other and called in that order. Adding and raising are safe from any thread; a handler runs on
// whichever thread raises the event (for the stand-ins, their delivery thread).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sdk::ads {

// What an ad is loaded with. The game asks for nothing special, so it always sends an empty one;
// the fields are here because a real SDK's request carries them.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
  std::vector<std::string> testDevices;
};

struct EventArgs {};

struct AdErrorEventArgs {
  std::string message;
};

// The reward an ad reports as earned. The game routes by its own pending reward and never reads
// this; the stand-in fills it in from its settings.
struct Reward {
  std::string type;
  double amount = 0;
};

// The value an impression earned, as a paid event reports it.
struct AdValue {
  int64_t valueMicros = 0;
  std::string currencyCode;
};

struct AdValueEventArgs {
  AdValue value;
};

// How a video of the video ad network ended.
enum class ShowResult { failed, skipped, finished };
const char* showResultName(ShowResult r);  // "failed", "skipped", "finished"
bool parseShowResult(const std::string& text, ShowResult& out);

template <class Sender, class Args>
class AdEvent {
 public:
  using Handler = std::function<void(Sender&, const Args&)>;

  void add(Handler h) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(h));
  }
  // Calls every handler in the order added. Handlers are copied first, so one may add more.
  void raise(Sender& sender, const Args& args) const {
    std::vector<Handler> now;
    {
      std::lock_guard lock(mutex_);
      now = handlers_;
    }
    for (auto& h : now) h(sender, args);
  }
  std::size_t handlerCount() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace sdk::ads
