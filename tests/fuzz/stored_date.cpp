// The stored-date parser over any text: it takes a plain signed 64-bit decimal or refuses it,
// both readers agree, and what it takes formats back to the same moment.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/store/StoredDate.h"
#include "tests/fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace engine;
  const std::string text(fuzz::bytes(data, size));
  const auto ticks = StoredDate::tryParse(text);
  try {
    const int64_t parsed = StoredDate::parse(text);
    if (!ticks || *ticks != parsed) std::abort();
  } catch (const std::invalid_argument&) {
    if (ticks) std::abort();
  }
  if (!ticks) return 0;
  // Offsets as far as the clock flag takes them, and beyond.
  for (int offset : {0, 14 * 60, -12 * 60, 24 * 60 * 365, -24 * 60 * 365}) {
    const CivilDate d = StoredDate::localDate(*ticks, offset);
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) std::abort();
  }
  if (StoredDate::parse(StoredDate::format(*ticks)) != *ticks) std::abort();
  (void)StoredDate::systemFromTicks(*ticks);
  return 0;
}
