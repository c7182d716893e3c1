#include "engine/platform/Platform.h"

namespace engine {

const char* reachabilityName(Reachability r) {
  switch (r) {
    case Reachability::none:
      return "none";
    case Reachability::mobile:
      return "mobile";
    case Reachability::wifi:
      return "wifi";
  }
  return "none";
}

bool parseReachability(const std::string& text, Reachability& out) {
  for (Reachability r : {Reachability::none, Reachability::mobile, Reachability::wifi}) {
    if (text == reachabilityName(r)) {
      out = r;
      return true;
    }
  }
  return false;  // out is left as it was, so a bad flag cannot half-apply
}

}  // namespace engine
