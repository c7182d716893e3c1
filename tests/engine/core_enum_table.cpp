// EnumTable: names and parsing from one table.
#include <gtest/gtest.h>

#include "engine/core/EnumTable.h"

namespace {

// sport is missing from kGears on purpose: it is a real enumerator the table doesn't know, and the
// value the parse tests start from.
enum class Gear { park, reverse, drive, sport };

constexpr auto kGears = engine::makeEnumTable<Gear>({
    {Gear::park, "P"},
    {Gear::reverse, "R"},
    {Gear::drive, "D"},
});
static_assert(kGears.distinct() && kGears.size() == 3);
// The checks are usable at compile time, next to each table.
static_assert(std::string_view(kGears.name(Gear::drive)) == "D");
// distinct() is false when a text or a value comes twice, and also for an empty text, which would
// look just like name()'s answer for a value outside the table.
static_assert(!engine::makeEnumTable<Gear>({{Gear::park, "P"}, {Gear::drive, "P"}}).distinct());
static_assert(!engine::makeEnumTable<Gear>({{Gear::park, "P"}, {Gear::park, "Q"}}).distinct());
static_assert(!engine::makeEnumTable<Gear>({{Gear::park, ""}}).distinct());

TEST(EnumTable, EveryNameParsesBackToItsValue) {
  for (const auto& [value, name] : kGears) {
    // No row holds sport, so finding another value afterwards shows that parse() wrote it.
    Gear parsed = Gear::sport;
    ASSERT_TRUE(kGears.parse(name, parsed)) << name;
    EXPECT_EQ(parsed, value) << name;
    EXPECT_STREQ(kGears.name(value), name);
  }
  EXPECT_EQ(kGears.pairs(), (std::vector<std::pair<std::string, Gear>>{
                                {"P", Gear::park}, {"R", Gear::reverse}, {"D", Gear::drive}}));
}

TEST(EnumTable, UnknownTextsAndValuesAreRefusedWithoutSideEffects) {
  // Near misses of "D" and an enumerator's own name: matching is exact in case, spaces and length.
  for (const char* bad : {"", "d", "D ", " D", "DR", "sport"}) {
    Gear out = Gear::sport;
    EXPECT_FALSE(kGears.parse(bad, out)) << '"' << bad << '"';
    EXPECT_EQ(out, Gear::sport) << "left as it was";
  }
  EXPECT_STREQ(kGears.name(Gear::sport), "");
  EXPECT_FALSE(kGears.contains(Gear::sport));
  EXPECT_STREQ(kGears.name(static_cast<Gear>(42)), "");
}

}  // namespace
