// The day reward popup: its day check at every menu visit, claims gated by the claim button and
// by today's reward still being available, the video that brings the claim back, and the flag it
// shares with the seven-day calendar, and the words the video overlay gives for the rewards.
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/store/StoredDate.h"
#include "game/ads/VideoCondition.h"
#include "game/core/SavedKeys.h"
#include "game/menu/DailyScreens.h"
#include "game/menu/MainMenu.h"
#include "tests/game/rewards_world.h"

namespace {

using daytest::DayWorld;
using daytest::jan;
using engine::Reachability;
using game::VideoCondition;
namespace StoredDate = engine::StoredDate;

const std::string kPanel = "Popup/Panel";
const std::string kClaim = kPanel + "/Claim";
const std::string kWatch = kPanel + "/Watch";
const std::string kSound = "Popup/Sound";

// A save whose popup last saw the date of `when` and offers `next`.
void savedPopup(DayWorld& d, daytest::SysTime when, int next, int taken = 0) {
  // PlayDateReward and LastTaken belong to the popup alone, while the calendar keeps PlayDate and
  // LastTaken1. DayRewardTaken is the one key both screens read and write.
  game::saved::PlayDateReward.setTicks(d.w.save, StoredDate::ticksFromSystem(when));
  d.w.save.setInt("LastTaken", next);
  d.w.save.setInt("DayRewardTaken", taken);
}

// The expected pattern for a day from 1 to 7: onOffer(3) is "0010000" and lockedBut(3) is
// "1101111". Day 0 would turn into a huge position and make replace throw; day 8 would append an
// eighth digit.
std::string onOffer(int day) { return std::string(7, '0').replace(day - 1, 1, "1"); }
std::string lockedBut(int day) { return std::string(7, '1').replace(day - 1, 1, "0"); }

// ---------------------------------------------------------------- the day check

TEST(PopupCheck, TheFirstVisitEverWritesTheDateAndTheOpenedPopupOffersDayOne) {
  DayWorld d;
  d.started();
  ASSERT_TRUE(d.has("PlayDateReward"));
  EXPECT_EQ(StoredDate::localDate(StoredDate::parse(d.text("PlayDateReward")), 0),
            (engine::CivilDate{2026, 1, 1}));
  EXPECT_EQ(d.saved("LastTaken"), 1);
  // The popup keeps its own copy of the saved day, and giveRewardBool says whether today's reward
  // can still be claimed. Both are filled by the check, before the panel is opened.
  EXPECT_EQ(d.popup().lastTaken, 1);
  EXPECT_TRUE(d.popup().giveRewardBool);
  EXPECT_FALSE(d.shown(kPanel)) << "it opens from a menu control only";

  d.popup().showPanel();
  EXPECT_TRUE(d.shown(kPanel));
  // Opening the popup hides the main menu, so every way of closing it has to bring the menu back.
  EXPECT_FALSE(d.shown("Menu/Main"));
  EXPECT_EQ(d.days(kPanel, "Day"), onOffer(1));
  EXPECT_EQ(d.days(kPanel, "Lock"), lockedBut(1));
  d.popup().closeRewardPanel();
  EXPECT_FALSE(d.shown(kPanel));
  EXPECT_TRUE(d.shown("Menu/Main"));
}

TEST(PopupCheck, ANewDateClearsTheTakenFlagAtTheNextVisitAndLeavesTheDayInTurn) {
  for (bool newDate : {true, false}) {
    SCOPED_TRACE(newDate ? "a new date" : "the same date");
    // The calendar is left out because its own check also clears DayRewardTaken, which would hide
    // what the popup's check does.
    DayWorld d({.calendar = false});
    savedPopup(d, jan(1), 5, /*taken=*/1);
    // The same-date case moves on to 20:00, so a difference in hours alone must not count as a new
    // day.
    d.clock(newDate ? jan(2) : jan(1, 20));
    d.started();
    EXPECT_EQ(d.saved("DayRewardTaken"), newDate ? 0 : 1);
    EXPECT_EQ(d.saved("LastTaken"), 5);
    EXPECT_EQ(d.popup().lastTaken, 5);
    EXPECT_EQ(d.popup().giveRewardBool, newDate);
  }
}

// A stored date that cannot be read is written afresh with the present moment, as a first visit
// writes it, and read as today's; the day in turn is kept (day 1 when there is none). The popup
// then pays its day, and after its video the next, as with any readable date.
TEST(PopupCheck, AStoredDateThatCannotBeReadIsWrittenAfreshAndClaimsAndVideosPay) {
  struct Case {
    const char* text;
    int lastTaken;  // 0: absent
    int taken;
    int first, second;  // the coins of the first claim, and of the claim after the video
  } cases[] = {
      {"12:00", 4, 0, 2000, 3000},
      {"", 4, 0, 2000, 3000},
      {"99999999999999999999", 5, 0, 3000, 4000},  // past 64 bits
      {"yesterday", 0, 0, 500, 1000},
      {"-", 2, 1, 0, 1000},  // taken today: the video brings the claim
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    DayWorld d({.ads = true, .calendar = false});
    d.clock(jan(3, 9));
    d.w.save.setText("PlayDateReward", c.text);
    if (c.lastTaken) d.w.save.setInt("LastTaken", c.lastTaken);
    d.w.save.setInt("DayRewardTaken", c.taken);
    d.started();
    const auto stored = StoredDate::tryParse(d.text("PlayDateReward"));
    ASSERT_TRUE(stored.has_value()) << d.text("PlayDateReward");
    EXPECT_EQ(StoredDate::localDate(*stored, 0), (engine::CivilDate{2026, 1, 3}));
    const int day = c.lastTaken ? c.lastTaken : 1;
    EXPECT_EQ(d.saved("LastTaken"), day);
    EXPECT_EQ(d.saved("DayRewardTaken"), c.taken) << "read as today's date, not a new one";
    EXPECT_EQ(d.popup().giveRewardBool, c.taken == 0);

    d.popup().showPanel();
    EXPECT_EQ(d.days(kPanel, "Day"), onOffer(day));
    d.popup().giveSecondDayreward();
    EXPECT_EQ(d.saved("coins"), c.first);
    EXPECT_TRUE(d.shown(kWatch));
    d.popup().giveSecondDayreward();  // the watch button is up: its video
    ASSERT_TRUE(d.finishVideo());
    d.popup().giveSecondDayreward();
    EXPECT_EQ(d.saved("coins"), c.first + c.second) << "the video's claim pays";
  }
}

// ---------------------------------------------------------------- claims

TEST(PopupClaim, EachDayPaysItsRewardAndPutsTheNextDayOnOfferBehindAVideo) {
  // The amounts differ from the calendar's from day 4 to day 6: 2000, 3000 and 4000 against 3000,
  // 5000 and 10000. An owned car is again replaced by coins, and day 7 wraps to day 1.
  struct Case {
    int day;
    int carBefore;  // of the day's car, for days 3 and 7
    int coins;
    int carAfter;
    // Counted straight after the claim with no time run, so false says no more than that nothing
    // had played by then.
    bool sound;
    int next;
  } cases[] = {
      {1, 0, 500, 0, false, 2},  {2, 0, 1000, 0, false, 3}, {3, 0, 0, 1, true, 4},
      {3, 1, 2000, 1, true, 4},  {4, 0, 2000, 0, false, 5}, {5, 0, 3000, 0, false, 6},
      {6, 0, 4000, 0, false, 7}, {7, 0, 0, 1, true, 1},     {7, 1, 20000, 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("day " + std::to_string(c.day) + ", car before " + std::to_string(c.carBefore));
    DayWorld d({.calendar = false});
    const std::string car = c.day == 7 ? "car5" : "car2";
    if (c.day == 3 || c.day == 7) d.w.save.setInt(car, c.carBefore);
    savedPopup(d, jan(1), c.day);
    d.started();
    d.popup().showPanel();
    // showPanel loads the day in turn into dayy, and the claim control, which is given no day,
    // relies on it.
    EXPECT_EQ(d.popup().dayy, c.day);
    d.popup().giveSecondDayreward();  // the claim control
    EXPECT_EQ(d.saved("coins"), c.coins);
    EXPECT_EQ(d.coinDisplay(), c.coins ? std::to_string(c.coins) : "0");
    if (c.day == 3 || c.day == 7) {
      EXPECT_EQ(d.saved(car), c.carAfter);
    }
    EXPECT_EQ(d.plays(kSound), c.sound ? 1 : 0);
    EXPECT_EQ(d.saved("LastTaken"), c.next);
    EXPECT_EQ(d.popup().lastTaken, c.next);
    EXPECT_EQ(d.saved("DayRewardTaken"), 1);
    // The popup moves on within the claim: after day 7, day 1 is on offer at once. The watch
    // button below then takes the claim button's place, so the new day cannot be collected without
    // a video.
    EXPECT_EQ(d.days(kPanel, "Day"), onOffer(c.next));
    EXPECT_EQ(d.days(kPanel, "Lock"), lockedBut(c.next));
    for (int k = 1; k <= 7; ++k)
      EXPECT_TRUE(d.shown(kPanel + "/Day" + std::to_string(k) + "/Part0")) << k;
    EXPECT_TRUE(d.shown(kWatch));
    EXPECT_FALSE(d.shown(kClaim));
    EXPECT_TRUE(d.shown(kPanel));
  }
}

TEST(PopupClaim, AWatchedVideoBringsTheClaimBackAndTheNextDayIsClaimedAtOnce) {
  DayWorld d({.ads = true});
  d.started();
  d.popup().showPanel();
  d.popup().giveSecondDayreward();
  ASSERT_EQ(d.saved("coins"), 500);
  d.popup().watchadbtnclick();
  EXPECT_EQ(d.pending(), VideoCondition::dailyrewarAd);
  // The video's reward clears the taken flag and swaps the buttons back. Day 2 can then be claimed
  // on the same date, for 500 + 1000 = 1500.
  ASSERT_TRUE(d.finishVideo());
  EXPECT_TRUE(d.shown(kClaim));
  EXPECT_FALSE(d.shown(kWatch));
  EXPECT_EQ(d.saved("DayRewardTaken"), 0);
  d.popup().giveSecondDayreward();
  EXPECT_EQ(d.saved("coins"), 1500);
  EXPECT_EQ(d.saved("LastTaken"), 3);
  EXPECT_EQ(d.days(kPanel, "Day"), onOffer(3));
}

// A stored day outside the week puts no day on offer; a claim of it pays nothing, and the next
// day is written as the sum held in range.
TEST(PopupClaim, AStoredDayOutsideTheWeekPutsNoDayOnOfferAndItsClaimPaysNothing) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t stored, next;
  } cases[] = {{kMin, kMin + 1}, {-1, 0}, {0, 1}, {8, 9}, {kMax, kMax}};
  for (const auto& c : cases) {
    SCOPED_TRACE("LastTaken = " + std::to_string(c.stored));
    DayWorld d;
    savedPopup(d, jan(1), c.stored);
    d.w.save.setInt("coins", 100);
    d.clock(jan(2));
    d.started();
    EXPECT_EQ(d.saved("DayRewardTaken"), 0);
    d.popup().showPanel();
    EXPECT_TRUE(d.shown(kPanel));
    EXPECT_EQ(d.days(kPanel, "Day"), "0000000");
    EXPECT_EQ(d.days(kPanel, "Lock"), "1111111");
    EXPECT_EQ(d.popup().dayy, c.stored);

    d.popup().giveSecondDayreward();
    EXPECT_EQ(d.saved("LastTaken"), c.next);
    EXPECT_EQ(d.saved("DayRewardTaken"), 1);
    EXPECT_EQ(d.saved("coins"), 100);
    // The day after is put on offer when there is one: day 1 after a stored 0.
    EXPECT_EQ(d.days(kPanel, "Day"), c.stored == 0 ? onOffer(1) : "0000000");
    // Days 8 and on stop at the write; the others go on to the look after a claim.
    EXPECT_EQ(d.shown(kClaim), c.stored >= 8);
    EXPECT_EQ(d.shown(kWatch), c.stored < 8);
  }
}

TEST(PopupClaim, AClaimWhileOnlyTheWatchButtonShowsAsksForAVideo) {
  for (auto network : {Reachability::wifi, Reachability::none}) {
    const bool online = network != Reachability::none;
    SCOPED_TRACE(engine::reachabilityName(network));
    DayWorld d({.ads = true});
    d.started();
    d.popup().showPanel();
    d.popup().giveSecondDayreward();
    // Changed after the first claim, which has to happen online: an offline claim closes the popup
    // and leaves the claim button up, so the watch button would not be the one showing.
    d.w.platform.setReachability(network);
    d.popup().claimReward(2);
    EXPECT_EQ(d.pending(), online ? VideoCondition::dailyrewarAd : VideoCondition::none);
    EXPECT_EQ(d.videoShowing(), online);
    EXPECT_EQ(d.interactable(kWatch), online);
    EXPECT_EQ(d.saved("coins"), 500);
    EXPECT_EQ(d.saved("LastTaken"), 2);

    d.w.object(kWatch).setActive(false);  // neither button showing: nothing at all
    d.popup().claimReward(2);
    EXPECT_EQ(d.saved("coins"), 500);
  }
}

// Offline the claim button stays up after a claim; opening the popup again offers the next day,
// but today's reward is taken, so that claim turns to the watch button instead of paying.
TEST(PopupClaim, OfflineAClaimPaysOnceAndClosesAndTheNextNeedsAVideo) {
  DayWorld d({.ads = true});
  d.started();
  // Switched off after the start, so the ad service is already up when the network returns further
  // down.
  d.w.platform.setReachability(Reachability::none);
  d.popup().showPanel();
  d.popup().giveSecondDayreward();
  EXPECT_EQ(d.saved("coins"), 500);
  EXPECT_FALSE(d.shown(kPanel));
  EXPECT_TRUE(d.shown("Menu/Main"));
  EXPECT_TRUE(d.shown(kClaim));
  EXPECT_FALSE(d.shown(kWatch));

  d.popup().showPanel();
  EXPECT_EQ(d.days(kPanel, "Day"), onOffer(2));
  // The first call finds the claim button up but the reward taken, and swaps in the watch button.
  // The other two meet that button without a network, so no video starts and nothing is paid.
  for (int i = 0; i < 3; ++i) d.popup().giveSecondDayreward();
  EXPECT_EQ(d.saved("coins"), 500) << "one reward a day";
  EXPECT_EQ(d.saved("LastTaken"), 2);
  EXPECT_FALSE(d.shown(kClaim));
  EXPECT_TRUE(d.shown(kWatch));
  EXPECT_TRUE(d.shown(kPanel));

  d.w.platform.setReachability(Reachability::wifi);
  d.popup().giveSecondDayreward();  // the watch button is up: a video is asked for
  ASSERT_TRUE(d.finishVideo());
  d.popup().giveSecondDayreward();
  EXPECT_EQ(d.saved("coins"), 1500);
  EXPECT_EQ(d.saved("LastTaken"), 3);
}

// ---------------------------------------------------------------- the flag shared with the
// calendar

TEST(PopupShared, EitherScreensClaimTakesTodaysRewardAndThePopupsVideoGivesItBack) {
  DayWorld d({.ads = true});
  d.started();
  ASSERT_TRUE(d.shown("Calendar/Panel"));
  // Takes the shared flag but leaves the popup's own sequence on day 1. That is why the popup's
  // later claim adds 500, for 1000 in all, and not day 2's amount.
  d.calendar().claimReward(1);
  EXPECT_EQ(d.saved("coins"), 500);
  d.popup().showPanel();
  d.popup().giveSecondDayreward();
  EXPECT_EQ(d.saved("coins"), 500) << "the calendar's claim took today's reward";
  EXPECT_TRUE(d.shown(kWatch));

  d.popup().watchadbtnclick();
  ASSERT_TRUE(d.finishVideo());
  EXPECT_EQ(d.saved("DayRewardTaken"), 0);
  d.popup().giveSecondDayreward();
  EXPECT_EQ(d.saved("coins"), 1000);
  EXPECT_EQ(d.saved("DayRewardTaken"), 1);

  // The calendar's next check on this date opens nothing; after another popup video it opens on
  // its own next day, with its offer from the first claim still armed.
  d.newRun();
  EXPECT_FALSE(d.shown("Calendar/Panel"));
  d.popup().showPanel();
  d.popup().claimReward(d.popup().dayy);
  d.popup().watchadbtnclick();
  ASSERT_TRUE(d.finishVideo());
  d.newRun();
  EXPECT_TRUE(d.shown("Calendar/Panel"));
  // The calendar's own day due is 2. Restoring the offer shows Day2 but leaves dayy one lower, at
  // 1.
  EXPECT_EQ(d.calendar().dayy, 1) << "day 2's offer re-armed over the day due";
  EXPECT_TRUE(d.shown("Calendar/Panel/Day2"));
}

TEST(PopupShared, ANewDateSeenFirstByThePopupClearsTheFlagForTheCalendarToo) {
  DayWorld d;
  savedPopup(d, jan(1), 3, /*taken=*/1);
  game::saved::PlayDate.setTicks(d.w.save, StoredDate::ticksFromSystem(jan(2)));
  d.w.save.setInt("LastTaken1", 6);
  // The popup last saw 1 January and the calendar the 2nd. At 15:00 on the 2nd the popup finds a
  // new date while the calendar finds its old one.
  d.clock(jan(2, 15));  // a new date for the popup only
  d.started();
  EXPECT_EQ(d.saved("DayRewardTaken"), 0);
  EXPECT_FALSE(d.shown("Calendar/Panel")) << "the calendar checked first, on its same date";
  // The popup's check has cleared the flag by now, so the calendar finds its reward untaken on an
  // unchanged date and opens on its saved day 6.
  d.newRun();
  EXPECT_TRUE(d.shown("Calendar/Panel")) << "its day is due again";
  EXPECT_EQ(d.calendar().dayy, 6);
}

// ---------------------------------------------------------------- the menu's question

TEST(PopupHook, TheStoreDoesNotOpenWhileThePopupIsUp) {
  DayWorld d({.calendar = false});
  d.started();
  // Fetched after started(), since the instance is dereferenced at once and the menu has to exist
  // by then.
  auto& menu = *game::MainMenu::instance;
  d.popup().showPanel();
  EXPECT_TRUE(game::dailyscreens::popupPanelShowing());
  menu.openStorePanel();
  EXPECT_FALSE(d.shown("Menu/Store"));
  d.popup().backRewardBtn();
  EXPECT_FALSE(game::dailyscreens::popupPanelShowing());
  // The same call that was refused above now opens the store, which shows that the open popup was
  // what held it back.
  menu.openStorePanel();
  EXPECT_TRUE(d.shown("Menu/Store"));
}

// ---------------------------------------------------------------- the video's words

// The video overlay says "Watch to the end for " and the reward: each reward's words carry on that
// sentence, so none starts with a capital.
TEST(PopupVideoWords, TheRewardReadsOnAfterFor) {
  EXPECT_EQ(game::videoConditionReward(VideoCondition::dailyrewarAd), "the day's reward");
  EXPECT_EQ(game::videoConditionReward(VideoCondition::none), "");
  for (const auto& [name, condition] : game::videoConditionNames()) {
    if (condition == VideoCondition::none) continue;
    SCOPED_TRACE(name);
    const std::string words = game::videoConditionReward(condition);
    ASSERT_FALSE(words.empty());
    EXPECT_FALSE(std::isupper(static_cast<unsigned char>(words.front()))) << words;
  }
}

}  // namespace
