// The saved keys: indexed names, first values, stored dates, and the type rules the table enforces.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/store/SavedState.h"
#include "game/core/SavedKeys.h"
#include "tests/game/GameWorld.h"

namespace {

using namespace game;

// Using a key with the other type does not compile.
template <class Key, class Value>
concept Settable = requires(const Key& k, engine::SavedState& s, Value v) {
  k.set(s, v);
};
// Holds when a key object can be passed where SavedState expects a plain name. It must fail for
// IntKey and DateKey, so that their values are reached through the typed accessors.
template <class Key>
concept UsableAsName = requires(const engine::SavedState& s, const Key& k) {
  s.getInt(k);
};
// These are checked at compile time: if a setter became looser, the test would stop building. The
// refusals matter because C++ by default converts a long long or a double to int32_t implicitly,
// losing part of the value.
static_assert(Settable<saved::IntKey, int32_t> && Settable<saved::TextKey, std::string>);
static_assert(!Settable<saved::IntKey, std::string>);
static_assert(!Settable<saved::IntKey, long long>, "a 64-bit result is brought into range first");
static_assert(!Settable<saved::IntKey, double>);
static_assert(!Settable<saved::TextKey, int>);
static_assert(!UsableAsName<saved::IntKey> && !UsableAsName<saved::DateKey>);

TEST(SavedKeys, IndexedKeysArePrefixAndDecimalIndex) {
  struct Case {
    saved::IntKey key;
    const char* name;
  };
  const std::vector<Case> cases = {
      {saved::car(0), "car0"},         {saved::car(2), "car2"},
      {saved::car(10), "car10"},       {saved::AdcountCars(3), "AdcountCars3"},
      {saved::Adcount(4), "Adcount4"}, {saved::AdcountCars(0), "AdcountCars0"},
      {saved::Adcount(1), "Adcount1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key.name(), c.name);
  // No key carries a sign: a negative index fails the caller's guarded step instead.
  EXPECT_THROW(saved::car(-1), engine::IndexOutOfRange);
  EXPECT_THROW(saved::Adcount(-4), engine::IndexOutOfRange);
}

TEST(SavedKeys, FirstValuesOnAFreshSaveAndNeverOverAWrittenOne) {
  gametest::GameWorld w;
  const std::vector<saved::IntKey> all = {
      saved::coins,          saved::level,          saved::Levels,
      saved::player,         saved::car(0),         saved::car(1),
      saved::AdcountCars(0), saved::Adcount(1),     saved::unlockallcarsreward,
      saved::sound,          saved::control,        saved::LastTaken1,
      saved::nextDayreward,  saved::DayRewardTaken, saved::LastTaken};
  w.save.setInt("control", 3);  // already chosen by the player
  std::vector<std::string> written;
  // giveFirstValue returns true only when it wrote something, so the result lists, in the order of
  // `all`, the keys that were absent and have a first value. control is not among them because 3
  // was already there, and coins because it has no first value.
  for (const auto& key : all)
    if (key.giveFirstValue(w.save)) written.push_back(key.name());
  EXPECT_EQ(written, (std::vector<std::string>{"level", "player", "car0", "sound", "LastTaken1",
                                               "LastTaken"}));
  for (const auto& name : written) EXPECT_EQ(w.save.getInt(name), 1) << name;
  EXPECT_EQ(w.save.getInt("control"), 3);
  EXPECT_FALSE(w.save.hasKey("coins")) << "keys without a first value stay absent";
  EXPECT_EQ(saved::coins.get(w.save), 0);
}

TEST(SavedKeys, KeysAreCaseSensitiveAndTypedAccessorsReachTheSameEntries) {
  gametest::GameWorld w;
  saved::level.set(w.save, 4);
  saved::Levels.set(w.save, 2);
  EXPECT_EQ(w.save.getInt("level"), 4);
  EXPECT_EQ(w.save.getInt("Levels"), 2);
  // Written by plain name and read through the indexed key, so both must arrive at the same
  // string.
  w.save.setInt("AdcountCars3", 7);
  EXPECT_EQ(saved::AdcountCars(3).get(w.save), 7);
}

TEST(SavedKeys, StoredDatesRoundTripAndAnAbsentOneDoesNotParse) {
  gametest::GameWorld w;
  EXPECT_EQ(saved::PlayDate.get(w.save), "");
  // An absent date reads as empty text, which is not a number, so ticks throws instead of
  // returning 0. A caller has to expect the exception or ask exists first.
  EXPECT_THROW(saved::PlayDate.ticks(w.save), std::invalid_argument);
  // 00:00:00 UTC on 1 January 2024, written with the local kind bit.
  const int64_t ticks = 638396640000000000;
  saved::PlayDateReward.setTicks(w.save, ticks);
  // Setting bit 63 makes the signed value negative: 638396640000000000 - 9223372036854775808 =
  // -8584975396854775808. Reading has to remove that bit again to give back the original ticks.
  EXPECT_EQ(w.save.getText("PlayDateReward"), "-8584975396854775808");
  EXPECT_EQ(saved::PlayDateReward.ticks(w.save), ticks);
  EXPECT_FALSE(saved::PlayDate.exists(w.save)) << "the two calendars keep separate dates";
}

// add takes the sum in 64 bits and holds it at the ends of the saved range: a balance at the top
// stays the largest one, a counter at the bottom the smallest, and what it wrote is what it says.
TEST(SavedKeys, AddHoldsTheSumAtTheEndsOfTheSavedRange) {
  constexpr int32_t top = std::numeric_limits<int32_t>::max();
  constexpr int32_t bottom = std::numeric_limits<int32_t>::min();
  constexpr int64_t far = std::numeric_limits<int64_t>::max();
  struct Case {
    int32_t before;
    int64_t delta;
    int32_t after;
  };
  for (const Case& c :
       {Case{40, 100, 140}, Case{150, -200, -50}, Case{top - 5, 100, top}, Case{top, 1, top},
        Case{bottom + 1, -2, bottom}, Case{top, top, top}, Case{0, far, top},
        Case{0, -far - 1, bottom}, Case{top, -far - 1, bottom}}) {
    gametest::GameWorld w;
    saved::coins.set(w.save, c.before);
    EXPECT_EQ(saved::coins.add(w.save, c.delta), c.after) << c.before << " + " << c.delta;
    EXPECT_EQ(w.save.getInt("coins"), c.after) << c.before << " + " << c.delta;
  }
  gametest::GameWorld w;
  EXPECT_EQ(saved::Adcount(2).add(w.save, 1), 1) << "an absent key counts from 0";
  EXPECT_EQ(saved::IntKey::saturate(int64_t{top} + 1), top);
  EXPECT_EQ(saved::IntKey::saturate(int64_t{bottom} - 1), bottom);
}

}  // namespace
