// The seven-day calendar: the run's first check and the local-date rule, claims and their
// rewards, the next-day offer taken by a video, and the menu's question whether its panel is up.
#include <cstdint>
#include <limits>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/store/StoredDate.h"
#include "game/core/SavedKeys.h"
#include "game/menu/DailyScreens.h"
#include "tests/game/rewards_world.h"

namespace {

using daytest::DayWorld;
using daytest::jan;
using engine::Reachability;
using game::VideoCondition;
namespace StoredDate = engine::StoredDate;

// Root of the calendar's scene paths. The helpers below append a day number from 1 to 7, so day(2)
// is "Calendar/Panel/Day2"; the day's own parts hang one level further down, as in day(2) +
// "/Part3".
const std::string kPanel = "Calendar/Panel";

std::string day(int k) { return kPanel + "/Day" + std::to_string(k); }
std::string off(int k) { return kPanel + "/Off" + std::to_string(k); }
std::string tag(int k) { return kPanel + "/Tag" + std::to_string(k); }
const std::string kSound = "Calendar/Sound";

// A save whose calendar last saw the date of `when` and offers `next` (today's not taken).
void savedCalendar(DayWorld& d, daytest::SysTime when, int next, int taken = 0) {
  // Must run before started(), because the check reads these keys as the menu comes up. With taken
  // left at 0 the panel opens even when the date has not changed; a save with nothing due needs
  // taken = 1.
  game::saved::PlayDate.setTicks(d.w.save, StoredDate::ticksFromSystem(when));
  d.w.save.setInt("LastTaken1", next);
  d.w.save.setInt("DayRewardTaken", taken);
}

// 10,000,000 ticks of 100 ns make one second. It is the slack allowed between setting the clock
// and the moment the check writes.
constexpr int64_t kOneSecond = 10'000'000;  // ticks of 100 ns

// Reads the stored text back as ticks, so that two moments can be subtracted or turned into a
// calendar date.
int64_t storedTicks(const DayWorld& d) { return StoredDate::parse(d.text("PlayDate")); }

// ---------------------------------------------------------------- the first check

TEST(CalendarCheck, AFirstRunWritesTheDateAndOpensOnDayOne) {
  DayWorld d;
  d.started();
  // Asserted, not expected: the next lines take the first character of this text and parse it,
  // which needs the key to be there.
  ASSERT_TRUE(d.has("PlayDate"));
  // The kind bit is the top bit of a signed 64-bit number, so a local moment prints with a leading
  // minus.
  EXPECT_EQ(d.text("PlayDate").front(), '-') << "the local kind bit is set";
  EXPECT_EQ(StoredDate::localDate(storedTicks(d), 0), (engine::CivilDate{2026, 1, 1}));
  EXPECT_EQ(d.saved("LastTaken1"), 1);
  EXPECT_TRUE(d.shown(kPanel));
  // One digit per day with day 1 on the left, 1 for a shown element. The Off elements are the
  // complement: whatever is not on offer is shown as off.
  EXPECT_EQ(d.days(kPanel, "Day"), "1000000");
  EXPECT_EQ(d.days(kPanel, "Off"), "0111111");
  EXPECT_FALSE(d.shown(kPanel + "/WatchNext"));
  EXPECT_EQ(d.calendar().dayy, 1);
  EXPECT_TRUE(game::DailyReward::gameStart);
  EXPECT_TRUE(d.calendar().isfirsttime);
}

// Any change of the local calendar date, also backwards and across any gap, offers the stored
// next day; the same date after a claim opens nothing.
TEST(CalendarCheck, ANewLocalDateOffersTheNextDayInTurnAndTheSameDateAfterAClaimNothing) {
  struct Case {
    const char* what;
    daytest::SysTime then;
    daytest::SysTime now;
    // Minutes added to both moments before their dates are compared. With 60, 22:30 becomes 23:30
    // on the 10th and 23:30 becomes 00:30 on the 11th, so the dates differ. With -120, 23:30
    // becomes 21:30 and 00:30 on the 11th becomes 22:30 on the 10th, so they agree.
    int nowOffset;
    bool newDate;
  } cases[] = {
      {"the same date", jan(10, 9), jan(10, 23, 59), 0, false},
      {"the next day", jan(10, 9), jan(11, 0, 1), 0, true},
      {"five days away", jan(10, 9), jan(15, 9), 0, true},
      {"the clock set back a day", jan(10, 9), jan(9, 9), 0, true},
      // Both moments are read in the zone in force now.
      {"an hour east puts the later moment past midnight", jan(10, 22, 30), jan(10, 23, 30), 60,
       true},
      {"two hours west keeps both before midnight", jan(10, 23, 30), jan(11, 0, 30), -120, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DayWorld d;
    // The reward is saved as taken, so a panel that opens can owe it to nothing but the date
    // change, which has to clear the flag first.
    savedCalendar(d, c.then, 3, /*taken=*/1);
    d.w.save.setInt("nextDayreward", 1);  // an offer armed then and never taken
    d.clock(c.now, c.nowOffset);
    d.started();
    EXPECT_EQ(d.shown(kPanel), c.newDate);
    EXPECT_EQ(d.saved("DayRewardTaken"), c.newDate ? 0 : 1);
    EXPECT_EQ(d.saved("nextDayreward"), c.newDate ? 0 : 1) << "an armed offer expires";
    // On the same date the armed offer survives and its button is put back, although the panel
    // around it stays closed.
    EXPECT_EQ(d.shown(kPanel + "/WatchNext"), !c.newDate);
    EXPECT_EQ(d.saved("LastTaken1"), 3) << "skipped days do not break the sequence";
    if (c.newDate) {
      EXPECT_EQ(d.days(kPanel, "Day"), "0010000");
      EXPECT_EQ(d.calendar().dayy, 3);
    }
    // A new date writes the present moment (the clock has run a frame since); the same keeps it.
    const int64_t moved = storedTicks(d) - StoredDate::ticksFromSystem(c.newDate ? c.now : c.then);
    // For an unchanged date both bounds are 0, so the stored ticks must be exactly those saved.
    // For a new date they may lie up to one second after the clock that was set.
    EXPECT_GE(moved, 0);
    EXPECT_LE(moved, c.newDate ? kOneSecond : 0);
  }
}

// The check sets gameStart once it has got through. A date that cannot be parsed ends it earlier,
// so the static flag stays false and the next menu start tries again.
TEST(CalendarCheck, AStoredDateThatIsNotANumberEndsTheCheckWhichRunsAgainAtTheNextMenuStart) {
  DayWorld d;
  d.w.save.setText("PlayDate", "yesterday");
  d.w.save.setInt("LastTaken1", 3);
  d.started();
  EXPECT_FALSE(d.shown(kPanel));
  EXPECT_FALSE(game::DailyReward::gameStart);
  EXPECT_FALSE(d.calendar().isfirsttime);
  EXPECT_EQ(d.text("PlayDate"), "yesterday") << "nothing is written";

  // No offer can be armed in this visit: the claim pays and stops there.
  d.calendar().openRewardPanel();
  // Opening by hand does not depend on the check: the day on offer comes from the saved
  // LastTaken1, which is 3.
  EXPECT_EQ(d.days(kPanel, "Day"), "0010000");
  d.calendar().claimReward(3);
  EXPECT_EQ(d.saved("car2"), 1);
  EXPECT_EQ(d.saved("nextDayreward"), 0);

  d.w.save.setInt("DayRewardTaken", 0);
  // Replaces the unreadable text with today's date and leaves nothing taken, so the repeated check
  // can complete and open on day 4.
  savedCalendar(d, jan(1), 4);
  d.nextVisit();  // the same run
  EXPECT_TRUE(game::DailyReward::gameStart);
  EXPECT_TRUE(d.shown(kPanel));
  EXPECT_EQ(d.days(kPanel, "Day"), "0001000");

  // Once it has completed, later visits of the run skip it, whatever the date.
  d.clock(jan(5));
  d.nextVisit();
  EXPECT_FALSE(d.shown(kPanel));
  EXPECT_FALSE(d.calendar().isfirsttime);
  EXPECT_EQ(d.saved("DayRewardTaken"), 0);
  // The clock says 5 January, yet the stored date is still the 1st. A check that had run would
  // have written the new date.
  EXPECT_EQ(StoredDate::localDate(storedTicks(d), 0), (engine::CivilDate{2026, 1, 1}));
}

// ---------------------------------------------------------------- claims

TEST(CalendarClaim, DayOnePaysTheSoundFollowsATenthOfASecondLaterAndTheNextDayIsOffered) {
  for (auto network : {Reachability::wifi, Reachability::none}) {
    const bool online = network != Reachability::none;
    SCOPED_TRACE(engine::reachabilityName(network));
    DayWorld d({.network = network});
    d.w.save.setInt("coins", 40);
    d.started();
    d.calendar().claimReward(1);
    // 40 coins saved beforehand plus 500 for day 1. Starting above zero shows that the reward is
    // added to the balance and does not replace it.
    EXPECT_EQ(d.saved("coins"), 540);
    EXPECT_EQ(d.coinDisplay(), "540");
    EXPECT_EQ(d.saved("LastTaken1"), 2);
    EXPECT_EQ(d.saved("DayRewardTaken"), 1);
    EXPECT_FALSE(d.shown(day(1)));
    EXPECT_TRUE(d.shown(off(1)));
    EXPECT_EQ(d.saved("nextDayreward"), 1) << "armed either way";
    EXPECT_FALSE(d.calendar().isfirsttime);
    // Offline the claim pays and arms the offer just the same, but closes the panel and leaves day
    // 2 locked. Online the panel stays up with day 2 uncovered.
    EXPECT_EQ(d.shown(kPanel), online);
    EXPECT_EQ(d.shown(kPanel + "/WatchNext"), online);
    EXPECT_EQ(d.shown(day(2)), online);
    EXPECT_EQ(d.shown(day(2) + "/Part3"), !online);
    // True offline as well, when Day2 itself is hidden: shown() answers for the object's own state
    // and not for that of its parents.
    EXPECT_TRUE(d.shown(day(2) + "/Part2"));
    EXPECT_EQ(d.shown(off(2)), !online);
    EXPECT_EQ(d.shown(tag(2)), online);

    // Two steps of 0.05 s reach the tenth of a second: silent at 0 and at 0.05, played once by
    // 0.1.
    EXPECT_EQ(d.plays(kSound), 0);
    d.seconds(0.05);
    EXPECT_EQ(d.plays(kSound), 0);
    d.seconds(0.05);
    EXPECT_EQ(d.plays(kSound), 1);
  }
}

TEST(CalendarClaim, EachDayPaysItsRewardAndTheNextDateOffersTheDayAfter) {
  // A car day pays the car when it is not owned and coins when it is: 2000 on day 3, 20000 on day
  // 7. Day 7 wraps to day 1 and arms no offer, so the sequence never runs on into an eighth day.
  struct Case {
    int day;
    int carBefore;  // of the day's car, for days 3 and 7
    int coins;
    int carAfter;
    // Car days play the sound within the claim itself; coin days play it a tenth of a second
    // later.
    bool soundAtOnce;
    int next;
    bool offer;  // a next-day offer follows, with its mark
    bool mark;
  } cases[] = {
      {1, 0, 500, 0, false, 2, true, true},    {2, 0, 1000, 0, false, 3, true, true},
      {3, 0, 0, 1, true, 4, true, false},      {3, 1, 2000, 1, true, 4, true, false},
      {4, 0, 3000, 0, false, 5, true, true},   {5, 0, 5000, 0, false, 6, true, true},
      {6, 0, 10000, 0, false, 7, true, true},  {7, 0, 0, 1, true, 1, false, false},
      {7, 1, 20000, 1, true, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("day " + std::to_string(c.day) + ", car before " + std::to_string(c.carBefore));
    DayWorld d;
    const std::string car = c.day == 7 ? "car5" : "car2";
    if (c.day == 3 || c.day == 7) d.w.save.setInt(car, c.carBefore);
    savedCalendar(d, jan(1), c.day);
    d.started();
    // Guards the rest of the case: the claim below is meant for the day that is really due.
    ASSERT_EQ(d.calendar().dayy, c.day);
    d.calendar().claimReward(c.day);
    EXPECT_EQ(d.saved("coins"), c.coins);
    if (c.day == 3 || c.day == 7) {
      EXPECT_EQ(d.saved(car), c.carAfter);
    }
    // The other day's car must stay untouched, so a day 7 claim is checked against car2 and the
    // remaining days against car5.
    EXPECT_EQ(d.saved(c.day == 7 ? "car2" : "car5"), 0);
    EXPECT_EQ(d.plays(kSound), c.soundAtOnce ? 1 : 0);
    // Long enough for the delayed sound. The count of 1 also shows that a car day's immediate
    // sound is not followed by a second one.
    d.seconds(0.2);
    EXPECT_EQ(d.plays(kSound), 1);
    EXPECT_EQ(d.saved("LastTaken1"), c.next);
    EXPECT_EQ(d.saved("nextDayreward"), c.offer ? 1 : 0);
    if (c.offer) {
      EXPECT_EQ(d.shown(tag(c.next)), c.mark);
    }

    // A new run is needed as well as a new date, because a completed check is skipped on later
    // visits of the same run.
    d.clock(jan(2));
    d.newRun();
    EXPECT_TRUE(d.shown(kPanel));
    EXPECT_EQ(d.calendar().dayy, c.next);
    EXPECT_TRUE(d.shown(day(c.next)));
  }
}

TEST(CalendarClaim, ADayOutsideTheWeekIsRefusedBeforeAnythingIsWritten) {
  DayWorld d;
  d.started();
  EXPECT_THROW(d.calendar().claimReward(8), engine::IndexOutOfRange);
  EXPECT_EQ(d.saved("LastTaken1"), 1);
  // The first run's check does not write this key, so its absence shows that the refused claim
  // stopped before setting the flag.
  EXPECT_FALSE(d.has("DayRewardTaken"));
}

// A stored next day outside the week (another tool's save, a damaged one) opens the panel on
// no day at all: the element it names does not exist, and every step before that stays done.
TEST(CalendarClaim, AStoredDayOutsideTheWeekOpensThePanelOnNoDay) {
  for (const int stored :
       {std::numeric_limits<int32_t>::min(), -1, 0, 8, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE("LastTaken1 = " + std::to_string(stored));
    {
      DayWorld d;
      savedCalendar(d, jan(1), stored);
      d.clock(jan(2));
      d.started();
      EXPECT_TRUE(d.shown(kPanel));
      EXPECT_EQ(d.days(kPanel, "Day"), "0000000");
      EXPECT_EQ(d.days(kPanel, "Off"), "1111111");
      EXPECT_EQ(d.calendar().dayy, stored);
      EXPECT_TRUE(game::DailyReward::gameStart) << "the failure stays inside giveGift";
      EXPECT_EQ(d.saved("LastTaken1"), stored);
      EXPECT_EQ(d.saved("DayRewardTaken"), 0);
    }
    {
      // An offer armed today on such a day: the check stops at the element it cannot show.
      DayWorld d;
      savedCalendar(d, jan(1, 9), stored, /*taken=*/1);
      d.w.save.setInt("nextDayreward", 1);
      d.started();
      EXPECT_TRUE(d.shown(kPanel + "/WatchNext"));
      EXPECT_EQ(d.days(kPanel, "Day"), "0000000");
      EXPECT_FALSE(game::DailyReward::gameStart);
      EXPECT_EQ(d.saved("LastTaken1"), stored);
    }
  }
}

// ---------------------------------------------------------------- the next-day offer

TEST(CalendarOffer, TakenByAVideoItPaysTheNextDayAtOnceAndClosesThePanel) {
  DayWorld d({.ads = true});
  d.started();
  d.calendar().claimReward(1);
  // Lets the first claim's delayed sound play, so that the final count of 2 means one sound for
  // each payment.
  d.seconds(0.2);
  d.calendar().claimReward(2);  // any claim while armed asks for the offer's video
  EXPECT_EQ(d.pending(), VideoCondition::nextdayReward);
  ASSERT_TRUE(d.videoShowing());
  EXPECT_EQ(d.saved("coins"), 500) << "nothing paid before the video";
  ASSERT_TRUE(d.finishVideo());
  EXPECT_EQ(d.saved("coins"), 1500);
  EXPECT_EQ(d.coinDisplay(), "1500");
  EXPECT_EQ(d.saved("LastTaken1"), 3);
  EXPECT_EQ(d.saved("nextDayreward"), 0) << "no second offer follows";
  EXPECT_EQ(d.pending(), VideoCondition::none);
  EXPECT_FALSE(d.shown(kPanel));
  EXPECT_FALSE(d.shown(kPanel + "/WatchNext"));
  EXPECT_FALSE(d.shown(day(2)));
  EXPECT_TRUE(d.shown(off(2)));
  d.seconds(0.2);
  EXPECT_EQ(d.plays(kSound), 2);
}

TEST(CalendarOffer, WithoutANetworkTheVideoButtonsStopTakingPressesAndNothingElseHappens) {
  for (const char* op : {"watchadbtnNextclick", "watchadbtnclick", "claimReward"}) {
    SCOPED_TRACE(op);
    DayWorld d({.ads = true});
    d.started();
    d.calendar().claimReward(1);  // armed
    // The network goes down after the claim, which leaves the panel up and the offer armed. The
    // 500 coins expected below are that first claim's.
    d.w.platform.setReachability(Reachability::none);
    // Compared as a std::string, because == between the char pointer and a literal would compare
    // addresses.
    const std::string name = op;
    if (name == "watchadbtnNextclick") d.calendar().watchadbtnNextclick();
    if (name == "watchadbtnclick") d.calendar().watchadbtnclick();
    if (name == "claimReward") d.calendar().claimReward(2);
    EXPECT_FALSE(d.interactable(kPanel + "/WatchAd"));
    EXPECT_EQ(d.pending(), VideoCondition::none);
    EXPECT_FALSE(d.videoShowing());
    EXPECT_EQ(d.saved("coins"), 500);
    EXPECT_EQ(d.saved("LastTaken1"), 2);
  }
}

TEST(CalendarOffer, ItsWatchButtonAsksForThePopupsVideoWhoseRewardGoesToThePopup) {
  DayWorld d({.ads = true});
  d.started();
  d.calendar().claimReward(1);
  // Hidden by hand, so that its return after the video can be put down to the popup receiving the
  // reward.
  d.w.object("Popup/Panel/Claim").setActive(false);
  d.calendar().watchadbtnclick();
  EXPECT_EQ(d.pending(), VideoCondition::dailyrewarAd);
  ASSERT_TRUE(d.finishVideo());
  EXPECT_TRUE(d.shown("Popup/Panel/Claim"));
  EXPECT_EQ(d.saved("DayRewardTaken"), 0);
  EXPECT_EQ(d.saved("coins"), 500) << "the calendar pays nothing for it";
}

// An offer armed by an offline claim comes back at the next run on the same date: on the stored
// next day's element, inside the seven, and its video pays that day.
TEST(CalendarOffer, AnOfferArmedOfflineIsShownAgainOnTheSameDateAndItsVideoPaysTheDayDue) {
  // Claiming day 1 leaves day 2 due, worth 1000, then day 3. Claiming day 3 leaves day 4, worth
  // 3000, then day 5. Claiming day 6 leaves day 7, which gives car5 in place of coins and wraps to
  // day 1.
  struct Case {
    int claimed;
    bool mark;
    int gain, car5, next;
  } cases[] = {{1, true, 1000, 0, 3}, {3, false, 3000, 0, 5}, {6, true, 0, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("claimed day " + std::to_string(c.claimed));
    DayWorld d({.ads = true});
    savedCalendar(d, jan(1), c.claimed);
    d.started();  // online: the ad service is up and has its videos
    d.w.platform.setReachability(Reachability::none);
    d.calendar().claimReward(c.claimed);
    ASSERT_EQ(d.saved("nextDayreward"), 1);
    const int due = c.claimed + 1;
    // Measured after the offline claim, so the gain below holds the video's payment alone.
    const int coins = d.saved("coins");

    d.w.platform.setReachability(Reachability::wifi);
    d.newRun();
    d.seconds(1.5);
    EXPECT_FALSE(d.shown(kPanel)) << "today's reward is taken";
    EXPECT_TRUE(d.shown(kPanel + "/WatchNext"));
    EXPECT_EQ(d.days(kPanel, "Day"), std::string(7, '0').replace(due - 1, 1, "1"));
    EXPECT_FALSE(d.shown(day(due) + "/Part3"));
    EXPECT_FALSE(d.shown(off(due)));
    EXPECT_EQ(d.shown(tag(due)), c.mark);
    // A restored offer sets dayy to the day before the one it shows. With day 4 due, the string
    // above is "0001000" and dayy is 3.
    EXPECT_EQ(d.calendar().dayy, due - 1);

    d.calendar().openRewardPanel();
    EXPECT_TRUE(d.shown(kPanel));
    d.calendar().watchadbtnNextclick();
    ASSERT_TRUE(d.finishVideo());
    EXPECT_EQ(d.saved("coins") - coins, c.gain);
    EXPECT_EQ(d.saved("car5"), c.car5);
    EXPECT_EQ(d.saved("LastTaken1"), c.next);
    EXPECT_FALSE(d.shown(day(due)));
    EXPECT_TRUE(d.shown(off(due)));
  }
}

// ---------------------------------------------------------------- the panel on later visits

TEST(CalendarPanel, OpenedOnALaterVisitItOffersTheDayDueOrNothingOnceTaken) {
  DayWorld d;
  d.started();
  d.calendar().backRewardBtn();
  EXPECT_FALSE(d.shown(kPanel));
  d.nextVisit();
  EXPECT_FALSE(d.shown(kPanel));
  // The visit starts with a fresh calendar and the check is skipped, so no day has been loaded
  // until openRewardPanel reads the save.
  EXPECT_EQ(d.calendar().dayy, 0);
  d.calendar().openRewardPanel();
  EXPECT_TRUE(d.shown(kPanel));
  EXPECT_EQ(d.days(kPanel, "Day"), "1000000");
  d.calendar().claimReward(1);
  EXPECT_EQ(d.saved("coins"), 500);
  EXPECT_TRUE(d.shown(off(1)));
  EXPECT_EQ(d.saved("nextDayreward"), 0) << "the offer belongs to the run's first visit";

  d.nextVisit();
  d.calendar().openRewardPanel();
  EXPECT_TRUE(d.shown(kPanel));
  // The claim on the previous visit set the taken flag, so the panel opens with no day on offer.
  EXPECT_EQ(d.days(kPanel, "Day"), "0000000");
}

// The CALENDAR control after the popup took today's reward, in the visit whose check left a day
// standing and on a later one: nothing to claim and a claim pays nothing; once the popup's video
// gives the day back, the day due is offered and paid.
TEST(CalendarPanel, ReopenedAfterThePopupsClaimItOffersOnlyWhatItsCheckWouldOfferNow) {
  for (bool laterVisit : {false, true}) {
    SCOPED_TRACE(laterVisit ? "a later visit" : "the visit that opened it");
    DayWorld d({.ads = true});
    d.started();
    ASSERT_EQ(d.days(kPanel, "Day"), "1000000");
    d.calendar().backRewardBtn();
    d.popup().showPanel();
    d.popup().giveSecondDayreward();
    ASSERT_EQ(d.saved("coins"), 500);
    d.popup().closeRewardPanel();
    if (laterVisit) d.nextVisit();

    d.calendar().openRewardPanel();
    EXPECT_TRUE(d.shown(kPanel));
    EXPECT_EQ(d.days(kPanel, "Day"), "0000000");
    EXPECT_EQ(d.days(kPanel, "Off"), "1111111");
    EXPECT_FALSE(d.shown(kPanel + "/WatchNext"));
    d.calendar().claimReward(1);
    EXPECT_EQ(d.saved("coins"), 500) << "one reward a date";
    EXPECT_EQ(d.saved("LastTaken1"), 1);
    EXPECT_EQ(d.saved("nextDayreward"), 0);
    d.calendar().backRewardBtn();

    d.popup().showPanel();
    d.popup().watchadbtnclick();
    ASSERT_TRUE(d.finishVideo());
    d.popup().closeRewardPanel();
    d.calendar().openRewardPanel();
    EXPECT_EQ(d.days(kPanel, "Day"), "1000000");
    d.calendar().claimReward(1);
    EXPECT_EQ(d.saved("coins"), 1000);
    EXPECT_EQ(d.saved("LastTaken1"), 2);
  }
}

// The panel the run's first check opened is still up when the popup takes today's reward: its
// claim pays nothing and the panel turns to what the check offers now. The next-day offer's
// video pays whatever the flag says.
TEST(CalendarClaim, WithTodaysRewardTakenAClaimPaysNothingButTheNextDayVideoStillPays) {
  DayWorld d({.ads = true});
  d.started();
  d.popup().showPanel();
  d.popup().giveSecondDayreward();
  ASSERT_EQ(d.saved("DayRewardTaken"), 1);
  d.calendar().claimReward(1);
  EXPECT_EQ(d.saved("coins"), 500);
  EXPECT_EQ(d.saved("LastTaken1"), 1);
  EXPECT_EQ(d.days(kPanel, "Day"), "0000000");
  EXPECT_TRUE(d.shown(off(1)));
  d.seconds(0.2);
  EXPECT_EQ(d.plays(kSound), 0);

  d.clock(jan(2));
  d.newRun();
  d.seconds(1.5);
  d.calendar().claimReward(1);  // the new date's claim arms the offer
  ASSERT_EQ(d.saved("coins"), 1000);
  d.calendar().watchadbtnNextclick();
  ASSERT_TRUE(d.finishVideo());
  EXPECT_EQ(d.saved("coins"), 2000) << "day 2 by the video, with today's reward taken";
  EXPECT_EQ(d.saved("LastTaken1"), 3);
}

// Reopened after midnight, in the visit that armed the offer or a later one, the calendar sees the
// new date as its check would: the untaken offer expires and the day in turn is a plain claim.
TEST(CalendarPanel, ReopenedOnANewDateItOffersTheDayInTurn) {
  for (bool laterVisit : {false, true}) {
    SCOPED_TRACE(laterVisit ? "a later visit" : "the same visit");
    DayWorld d;
    d.started();
    d.calendar().claimReward(1);  // armed, and today's reward taken
    ASSERT_TRUE(d.shown(tag(2)));
    d.clock(jan(2, 0, 5));
    if (laterVisit) d.nextVisit();
    d.calendar().openRewardPanel();
    EXPECT_EQ(d.saved("nextDayreward"), 0);
    EXPECT_EQ(d.saved("DayRewardTaken"), 0);
    EXPECT_EQ(StoredDate::localDate(storedTicks(d), 0), (engine::CivilDate{2026, 1, 2}));
    EXPECT_EQ(d.days(kPanel, "Day"), "0100000");
    EXPECT_FALSE(d.shown(tag(2)));
    EXPECT_TRUE(d.shown(day(2) + "/Part3")) << "its claim badge, not the video mark";
    EXPECT_FALSE(d.shown(kPanel + "/WatchNext"));
    d.calendar().claimReward(2);
    EXPECT_EQ(d.saved("coins"), 1500);
    EXPECT_EQ(d.saved("LastTaken1"), 3);
    EXPECT_EQ(d.saved("nextDayreward"), 0);
  }
}

TEST(CalendarPanel, CloseAndBackHideIt) {
  DayWorld d;
  d.started();
  d.calendar().closewatchAdPanel();
  EXPECT_FALSE(d.shown(kPanel));
  EXPECT_FALSE(d.shown(kPanel + "/WatchAd"));
  d.calendar().openRewardPanel();
  EXPECT_TRUE(d.shown(kPanel));
  EXPECT_EQ(d.days(kPanel, "Day"), "1000000") << "the day still due";
  d.calendar().backRewardBtn();
  EXPECT_FALSE(d.shown(kPanel));
}

// ---------------------------------------------------------------- the menu's question

TEST(CalendarHook, TheMenuLeavesTheBottomBarAloneWhileThePanelIsUp) {
  for (bool due : {true, false}) {
    SCOPED_TRACE(due ? "a reward due" : "today's taken");
    DayWorld d;
    savedCalendar(d, jan(1), 2, due ? 0 : 1);
    d.started();
    EXPECT_EQ(d.shown(kPanel), due);
    EXPECT_EQ(game::dailyscreens::calendarPanelShowing(), due);
    // The bar's tween starts when the calendar has stayed closed. A save with nothing taken opens
    // the panel at once, and the bar is then left still.
    EXPECT_EQ(d.w.object("Menu/Main/BottomBar").getComponent<engine::Tween>()->isPlaying(), !due);
    d.calendar().backRewardBtn();
    EXPECT_FALSE(game::dailyscreens::calendarPanelShowing());
  }
}

}  // namespace
