// The driver's command lines: each line of the input is split into words and every word read as
// each kind of number the commands take. A word is taken only as what its type can hold, and
// refused otherwise with a message; the split keeps every word's place in the line.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/DriverWords.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

template <class Read>
void number(Read read) {
  try {
    read();
  } catch (const app::CommandError& e) {
    if (e.message.empty()) std::abort();
  }
}

void line(const std::string& text) {
  const app::Words words(text);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.empty() || words.starts[i] + w.size() > text.size() ||
        text.compare(words.starts[i], w.size(), w) != 0)
      std::abort();
    for (unsigned char c : w)
      if (std::isspace(c)) std::abort();
    if (words.rest(i).compare(0, w.size(), w) != 0) std::abort();

    number([&] {
      const float v = app::toFloat(w, "teleport", "X");
      if (!std::isfinite(v)) std::abort();
    });
    number([&] {
      const float v = app::toFloat(w, "drive", "THROTTLE", -1.f, 1.f);
      if (!(v >= -1.f && v <= 1.f)) std::abort();
    });
    number([&] { (void)app::toInt32(w, "set-int", "N"); });
    number([&] {
      const long long n = app::toFrameCount(w, "frames", "N");
      if (n < 0 || n > app::kMaxFrames) std::abort();
    });
    for (double frameTime : {1.0 / 60, 1e-9, 1e9}) {
      number([&] {
        const double s = app::toSeconds(w, "wait", "SECONDS", frameTime);
        if (!std::isfinite(s) || s < 0) std::abort();
      });
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all = fuzz::bytes(data, size);
  for (std::size_t at = 0; at <= all.size();) {
    const std::size_t end = std::min(all.find('\n', at), all.size());
    line(std::string(all.substr(at, end - at)));
    at = end + 1;
  }
  return 0;
}
