// SavedKeys: every key of the saved state, declared once with its type, first value and meaning.
//
// Scripts name a key through this table, never through a string literal:
//
//   const int coins = saved::coins.get(state);
//   saved::coins.add(state, 100);
//   if (saved::car(2).get(state) == 1) ...
//
// An integer key only has integer accessors and a text key only text ones, so reading "PlayDate"
// as a number or writing a text into "coins" does not compile. IntKey::set takes exactly an
// int32_t; IntKey::add takes the sum in 64 bits and holds it at the ends of the range.
//
// "First value" is what the game writes at the key's first-value moment when the key is absent
// (giveFirstValue); "none" means the key only comes into being when its owner first writes it.
// Before any write an integer key reads 0 and a text key reads "".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class SavedState;
}

namespace game::saved {

class IntKey {
 public:
  explicit IntKey(std::string name, std::optional<int32_t> first = std::nullopt)
      : name_(std::move(name)), first_(first) {}

  const std::string& name() const { return name_; }
  std::optional<int32_t> firstValue() const { return first_; }

  int32_t get(const engine::SavedState& state) const;
  // False when the write could not be committed (the running game still sees the new value).
  bool set(engine::SavedState& state, int32_t value) const;
  template <class T>
  bool set(engine::SavedState&, T) const = delete;  // only int32_t: no silent narrowing
  // Adds `delta` to the saved value (a negative one takes away), writes the result and returns
  // it. The sum is taken in 64 bits and held at the ends of the 32-bit range rather than wrapped:
  // a balance at the top stays the largest balance instead of turning negative.
  int32_t add(engine::SavedState& state, int64_t delta) const;
  // A value computed in 64 bits brought into a saved integer's range the way add does it, for a
  // caller that must show the result before it writes it.
  static int32_t saturate(int64_t value);
  bool exists(const engine::SavedState& state) const;
  // Writes the first value when the key is absent; true when it wrote. Keys without one: false.
  bool giveFirstValue(engine::SavedState& state) const;

 private:
  std::string name_;
  std::optional<int32_t> first_;
};

class TextKey {
 public:
  explicit TextKey(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  std::string get(const engine::SavedState& state) const;
  bool set(engine::SavedState& state, const std::string& value) const;
  bool exists(const engine::SavedState& state) const;

 private:
  std::string name_;
};

// A text key holding a stored date (engine/store/StoredDate.h): its first value is the present
// moment, which the owner writes with setTicks.
class DateKey : public TextKey {
 public:
  using TextKey::TextKey;

  // The stored moment as UTC ticks. Throws std::invalid_argument when the text is not a plain
  // signed 64-bit decimal, an absent key ("") included: the day checks run under guard().
  int64_t ticks(const engine::SavedState& state) const;
  // Writes the moment (UTC ticks) in the stored form, local kind.
  bool setTicks(engine::SavedState& state, int64_t utcTicks) const;
};

// --- Progress and money -------------------------------------------------------------------------

// The coin balance. Spending never takes it below 0. First value: none.
inline const IntKey coins{"coins"};
// Number of the level to play, 1 to totalLevels. First value 1, when the level scene starts.
inline const IntKey level{"level", 1};
// Progress: the highest level completed or skipped, 0 to totalLevels - 1; levels 1 to Levels + 1
// are playable. First value: none. Not the same key as "level".
inline const IntKey Levels{"Levels"};
// Index of the selected car in garage order, 0-based. First value 1, when the level scene starts.
inline const IntKey player{"player", 1};

// --- Cars and rewarded-video counters (indexed: prefix + decimal index, no sign or zeros) --------

// Flag: 1 when car n (garage order) is unlocked. First value: "car0" = 1 when the menu starts.
// Indexed keys throw engine::IndexOutOfRange for a negative index: there is no such key.
IntKey car(int n);
// Counter: rewarded videos watched toward unlocking car n. First value: none.
IntKey AdcountCars(int n);
// Counter: rewarded videos watched toward store video offer n, 1 to 4. First value: none.
IntKey Adcount(int n);
// Counter: rewarded videos watched toward unlocking every car. First value: none.
inline const IntKey unlockallcarsreward{"unlockallcarsreward"};

// --- Settings
// -------------------------------------------------------------------------------------

// 1 sound on, 0 off. First value 1, by the settings initialisation of either scene.
inline const IntKey sound{"sound", 1};
// Steering mode: 1 on-screen buttons, 2 steering wheel, 3 tilt. First value 1, as "sound".
inline const IntKey control{"control", 1};

// --- Seven-day calendar
// ---------------------------------------------------------------------------

// Stored date: when the calendar last saw a new calendar date. First value: the present moment,
// at the calendar's first check.
inline const DateKey PlayDate{"PlayDate"};
// The calendar's day to offer next, 1 to 7. First value 1, written together with the first
// "PlayDate".
inline const IntKey LastTaken1{"LastTaken1", 1};
// Flag: 1 while the offer to take the next day's reward at once by a video is armed. First: none.
inline const IntKey nextDayreward{"nextDayreward"};
// Flag: 1 once today's daily reward has been claimed; shared by the calendar and the day reward
// popup. First value: none.
inline const IntKey DayRewardTaken{"DayRewardTaken"};

// --- Day reward popup
// -----------------------------------------------------------------------------

// Stored date: when the popup last saw a new calendar date. First value: the present moment, when
// the popup starts with the menu scene.
inline const DateKey PlayDateReward{"PlayDateReward"};
// The popup's day to offer next, 1 to 7. First value 1, written together with the first
// "PlayDateReward".
inline const IntKey LastTaken{"LastTaken", 1};

}  // namespace game::saved
