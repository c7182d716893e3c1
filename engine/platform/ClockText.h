// Clock and time-zone text for the command-line flags and the automation driver.
//
// Times are ISO-style "YYYY-MM-DDTHH:MM[:SS]". Without a zone suffix a time is local wall time
// under the offset passed in, which is how a test says "one minute before local midnight"; with
// "Z" or "+HH:MM"/"-HH:MM" it is an absolute moment. formatClockLocal(t, off) +
// formatUtcOffset(off) gives back an absolute text that parseClock reads as the same moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/Platform.h"

namespace engine {

// "+02:00", "-05:30", "+00:00" or "Z" -> minutes east of UTC. Hours run 00-23, minutes 00-59, and
// both digits and the sign are required.
std::optional<int> parseUtcOffset(std::string_view text);
// Minutes east of UTC -> "+HH:MM" / "-HH:MM"; UTC itself is "+00:00".
std::string formatUtcOffset(int minutes);

// Rejects impossible dates and times (2026-02-30, month 13, hour 24, second 60) and years outside
// 1900-2199, the span the clock can hold.
std::optional<Platform::SysTime> parseClock(std::string_view text, int utcOffsetMinutes);
// Local wall time under the offset, to the whole second (fractions are dropped, never rounded up).
std::string formatClockLocal(Platform::SysTime utc, int utcOffsetMinutes);

}  // namespace engine
