#include "engine/platform/Platform.h"

#include "engine/core/EnumTable.h"

namespace engine {

bool hasConnection(Platform& platform) { return platform.reachability() != Reachability::none; }

namespace {
// The words of the --network flag and the driver's `network` command.
constexpr auto kReachabilityNames = makeEnumTable<Reachability>({
    {Reachability::none, "none"},
    {Reachability::mobile, "mobile"},
    {Reachability::wifi, "wifi"},
});
static_assert(kReachabilityNames.distinct() && kReachabilityNames.size() == 3);
}  // namespace

const char* reachabilityName(Reachability r) {
  return kReachabilityNames.contains(r) ? kReachabilityNames.name(r) : "none";
}

bool parseReachability(const std::string& text, Reachability& out) {
  return kReachabilityNames.parse(text, out);  // out is left as it was on a bad word
}

}  // namespace engine
