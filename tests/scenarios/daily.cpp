// The daily rewards through the real executable, over several runs of the game on one data
// folder, each started with its own `--clock`: the calendar's first run, a claim, the next-day
// offer taken by video, a second run on the same date, a return five days later and the clock
// set back; and the day reward popup's claim, its video and the claim it brings back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

const std::string kCalendar = "Canvas/CalendarPanel/Card/";
const std::string kPopup = "Canvas/DayRewardPanel/Card/";
std::string calendarDay(int k) { return kCalendar + "Days/Day" + std::to_string(k) + "/"; }
std::string popupDay(int k) { return kPopup + "Days/Day" + std::to_string(k) + "/"; }

// One run of the game on the shared data folder at a moment of local time, on wifi, with the
// rewarded videos filling; it returns once the menu is up and the ad service has its video. The
// set-up commands go in during the splash, before the menu's screens look at the saved state.
class GameRun {
 public:
  GameRun(const scenario::fs::path& data, const std::string& clock,
          const std::vector<std::string>& setUp = {})
      : taxi({"--data-dir", data.string(), "--clock", clock, "--network", "wifi"}) {
    taxi.ok("ads rewarded fill");
    for (auto& command : setUp) taxi.ok(command);
    EXPECT_EQ(taxi.ok("wait 3.5")["scene"], "MainMenu");
  }

  bool shown(const std::string& path) { return taxi.ok("object " + path)["active"].get<bool>(); }
  int saved(const std::string& key) { return taxi.ok("get " + key)["int"].get<int>(); }
  std::string coinDisplay() { return taxi.ok("object Canvas/CoinBar/Coins")["text"]; }
  // The arguments of the buttons up now that call `call`, in tree order.
  std::vector<json> bound(const std::string& call) {
    std::vector<json> out;
    const json answer = taxi.ok("buttons");
    for (auto& b : answer["buttons"])
      if (b["call"] == call) out.push_back(b["arg"]);
    return out;
  }
  int plays(const std::string& path) {
    const json answer = taxi.ok("audio");
    for (auto& s : answer["sources"])
      if (s["path"] == path) return s["plays"].get<int>();
    ADD_FAILURE() << "no sound at " << path;
    return -1;
  }
  // The video showing now played to its end, and its reward delivered.
  void watchVideo() {
    taxi.ok("frames 2");
    ASSERT_EQ(taxi.ok("ad-showing")["source"], "rewarded");
    taxi.ok("ad-finish");
    taxi.ok("wait 0.5");
    EXPECT_EQ(taxi.ok("ad-showing")["source"], "none");
  }

  DriverProcess taxi;
};

class DailyRewards : public ::testing::Test {
 protected:
  const testsupport::TempFolder folder;
  const scenario::fs::path data = folder.path();
};

TEST_F(DailyRewards, TheCalendarOverDatedRuns) {
  {
    SCOPED_TRACE("first run: day 1 on offer");
    GameRun run(data, "2026-03-02T10:00:00");
    EXPECT_TRUE(run.shown("Canvas/CalendarPanel"));
    EXPECT_TRUE(run.shown("Canvas/MainPanel")) << "the calendar comes up over the main panel";
    EXPECT_TRUE(run.taxi.ok("get PlayDate")["exists"]);
    EXPECT_EQ(run.saved("LastTaken1"), 1);
    EXPECT_EQ(run.bound("DailyReward.claimReward"), std::vector<json>{1}) << "only day 1";
    EXPECT_TRUE(run.shown(calendarDay(1) + "Claim/Badge"));
    EXPECT_FALSE(run.shown(calendarDay(1) + "Off"));
    EXPECT_FALSE(run.shown(kCalendar + "NextDay"));

    // The claim: 500 coins, the chime a moment later, and day 2 offered at once for a video.
    run.taxi.ok("press claimReward 1");
    EXPECT_EQ(run.saved("coins"), 500);
    EXPECT_EQ(run.coinDisplay(), "500");
    EXPECT_EQ(run.saved("LastTaken1"), 2);
    EXPECT_EQ(run.saved("DayRewardTaken"), 1);
    EXPECT_EQ(run.plays("DailyReward/RewardSound"), 0);
    run.taxi.ok("wait 0.2");
    EXPECT_EQ(run.plays("DailyReward/RewardSound"), 1);
    EXPECT_EQ(run.saved("nextDayreward"), 1);
    EXPECT_TRUE(run.shown(calendarDay(1) + "Off")) << "day 1 turns to its claimed look";
    EXPECT_TRUE(run.shown(calendarDay(2) + "Claim"));
    EXPECT_FALSE(run.shown(calendarDay(2) + "Claim/Badge")) << "the video mark stands in for it";
    EXPECT_TRUE(run.shown(calendarDay(2) + "Tag"));
    EXPECT_TRUE(run.shown(kCalendar + "NextDay"));

    // The next-day video: day 2 is paid in full and the calendar closes.
    run.taxi.ok("press watchadbtnNextclick");
    run.watchVideo();
    EXPECT_EQ(run.saved("coins"), 1500);
    EXPECT_EQ(run.coinDisplay(), "1500");
    EXPECT_EQ(run.saved("LastTaken1"), 3);
    EXPECT_EQ(run.saved("nextDayreward"), 0);
    EXPECT_FALSE(run.shown("Canvas/CalendarPanel"));
    EXPECT_TRUE(run.shown("Canvas/MainPanel"));
    EXPECT_EQ(run.taxi.finish(), 0);
  }
  {
    SCOPED_TRACE("the same date, later: nothing new");
    GameRun run(data, "2026-03-02T21:30:00");
    EXPECT_FALSE(run.shown("Canvas/CalendarPanel"));
    EXPECT_TRUE(run.bound("DailyReward.claimReward").empty());
    EXPECT_EQ(run.saved("LastTaken1"), 3);
    EXPECT_EQ(run.coinDisplay(), "1500");
    EXPECT_EQ(run.taxi.finish(), 0);
  }
  {
    SCOPED_TRACE("five days later: the next day in turn, a car");
    GameRun run(data, "2026-03-07T09:00:00");
    EXPECT_TRUE(run.shown("Canvas/CalendarPanel"));
    EXPECT_EQ(run.bound("DailyReward.claimReward"), std::vector<json>{3}) << "not day 1, nor 7";
    EXPECT_EQ(run.saved("DayRewardTaken"), 0);
    run.taxi.ok("press claimReward 3");
    EXPECT_EQ(run.saved("car2"), 1);
    EXPECT_EQ(run.saved("coins"), 1500) << "a car, no coins";
    EXPECT_EQ(run.plays("DailyReward/RewardSound"), 1) << "a car day's chime comes at once";
    EXPECT_EQ(run.saved("LastTaken1"), 4);
    // Day 4 offered for a video, without a mark after the car.
    EXPECT_TRUE(run.shown(calendarDay(4) + "Claim"));
    EXPECT_FALSE(run.shown(calendarDay(4) + "Claim/Badge"));
    EXPECT_FALSE(run.shown(calendarDay(4) + "Tag"));
    EXPECT_TRUE(run.shown(kCalendar + "NextDay"));
    run.taxi.ok("press DailyReward.backRewardBtn");
    EXPECT_FALSE(run.shown("Canvas/CalendarPanel"));
    EXPECT_EQ(run.saved("nextDayreward"), 1) << "the offer stays armed, untaken";
    EXPECT_EQ(run.taxi.finish(), 0);
  }
  {
    SCOPED_TRACE("the clock set back a day: a new date too");
    GameRun run(data, "2026-03-06T09:00:00");
    EXPECT_TRUE(run.shown("Canvas/CalendarPanel"));
    EXPECT_EQ(run.saved("nextDayreward"), 0) << "the untaken offer expired";
    EXPECT_EQ(run.bound("DailyReward.claimReward"), std::vector<json>{4});
    EXPECT_TRUE(run.shown(calendarDay(4) + "Claim/Badge")) << "a plain claim, not a video";
    run.taxi.ok("press claimReward 4");
    EXPECT_EQ(run.saved("coins"), 4500);
    EXPECT_EQ(run.saved("LastTaken1"), 5);
    EXPECT_EQ(run.taxi.finish(), 0);
  }
}

// The popup, opened from the main panel on a day the calendar's reward has not been taken: its
// day 1 claimed, the following day behind a video, the video watched and that day claimed too.
TEST_F(DailyRewards, ThePopupClaimsThenBringsItsClaimBackForAVideo) {
  GameRun run(data, "2026-03-02T10:00:00");
  run.taxi.ok("press DailyReward.backRewardBtn");  // the calendar's own day is left for later
  run.taxi.ok("press showPanel");
  EXPECT_TRUE(run.shown("Canvas/DayRewardPanel"));
  EXPECT_FALSE(run.shown("Canvas/MainPanel"));
  EXPECT_TRUE(run.shown(popupDay(1) + "Offer"));
  EXPECT_FALSE(run.shown(popupDay(1) + "Lock"));
  EXPECT_FALSE(run.shown(popupDay(1) + "Offer/Bonus"));
  EXPECT_TRUE(run.shown(popupDay(2) + "Lock"));

  run.taxi.ok("press giveSecondDayreward");
  EXPECT_EQ(run.saved("coins"), 500);
  EXPECT_EQ(run.saved("LastTaken"), 2);
  EXPECT_EQ(run.plays("DailyRewardReward/RewardSound"), 0) << "coins come without the chime";
  // Day 2 on offer behind a video: the watch button in the claim button's place.
  EXPECT_TRUE(run.shown(popupDay(2) + "Offer"));
  EXPECT_TRUE(run.shown(popupDay(2) + "Offer/Bonus"));
  EXPECT_TRUE(run.shown(popupDay(1) + "Lock"));
  EXPECT_FALSE(run.shown(kPopup + "Claim"));
  EXPECT_TRUE(run.shown(kPopup + "Watch"));

  run.taxi.ok("press DailyRewardReward.watchadbtnclick");
  run.watchVideo();
  EXPECT_TRUE(run.shown(kPopup + "Claim"));
  EXPECT_FALSE(run.shown(kPopup + "Watch"));
  EXPECT_EQ(run.saved("DayRewardTaken"), 0);
  run.taxi.ok("press giveSecondDayreward");
  EXPECT_EQ(run.saved("coins"), 1500);
  EXPECT_EQ(run.saved("LastTaken"), 3);

  run.taxi.ok("press DailyRewardReward.closeRewardPanel");
  EXPECT_FALSE(run.shown("Canvas/DayRewardPanel"));
  EXPECT_TRUE(run.shown("Canvas/MainPanel"));
  EXPECT_EQ(run.taxi.finish(), 0);
}

// Both screens pay from one daily flag: whichever claims first on a date takes it, and the other
// pays nothing more that date, in either order, also when the clock was set back. A popup video
// gives the day's reward back, and still does when the popup's stored date could not be read.
TEST_F(DailyRewards, BothScreensOverDatedRunsPayOneRewardADate) {
  auto popupClaim = [](GameRun& run) {
    run.taxi.ok("press showPanel");
    run.taxi.ok("press giveSecondDayreward");
  };
  // The CALENDAR control on the main panel, then a claim on whatever day it offers, if any.
  auto calendarAgain = [](GameRun& run, int day) {
    run.taxi.ok("press DailyRewardReward.closeRewardPanel");
    run.taxi.ok("press openRewardPanel");
    EXPECT_TRUE(run.shown("Canvas/CalendarPanel"));
    EXPECT_TRUE(run.bound("DailyReward.claimReward").empty()) << "today's reward is taken";
    run.taxi.send("press claimReward " + std::to_string(day));  // no such button: refused
    run.taxi.ok("call DailyReward claimReward " + std::to_string(day));
  };
  struct DatedRun {
    const char* what;
    const char* clock;
    std::vector<std::string> setUp;
    std::function<void(GameRun&)> play;
    int paid;  // the coins this run paid
  } runs[] = {
      {"the popup, then the calendar reopened",
       "2026-03-02T10:00:00",
       {},
       [&](GameRun& run) {
         run.taxi.ok("press DailyReward.backRewardBtn");  // its day 1 left standing
         popupClaim(run);                                 // day 1: 500
         calendarAgain(run, 1);
       },
       500},
      {"the calendar, then the popup",
       "2026-03-03T10:00:00",
       {},
       [&](GameRun& run) {
         run.taxi.ok("press claimReward 1");  // 500, and the next-day offer armed
         run.taxi.ok("press DailyReward.backRewardBtn");
         popupClaim(run);
         EXPECT_TRUE(run.shown(kPopup + "Watch")) << "its claim turned to a video";
       },
       500},
      {"the clock set back: the calendar, then the popup",
       "2026-03-01T10:00:00",
       {},
       [&](GameRun& run) {
         EXPECT_EQ(run.saved("nextDayreward"), 0) << "the offer expired on the new date";
         run.taxi.ok("press claimReward 2");  // 1000
         run.taxi.ok("press DailyReward.backRewardBtn");
         popupClaim(run);
       },
       1000},
      {"the clock set back again: the popup, then the calendar reopened",
       "2026-02-27T10:00:00",
       {},
       [&](GameRun& run) {
         run.taxi.ok("press DailyReward.backRewardBtn");  // day 3 left standing
         popupClaim(run);                                 // its day 2: 1000
         calendarAgain(run, 3);
         EXPECT_EQ(run.saved("car2"), 0);
       },
       1000},
      {"an unreadable popup date: the calendar, then the popup's video and claim",
       "2026-03-04T10:00:00",
       {"set-text PlayDateReward yesterday"},
       [&](GameRun& run) {
         const std::string date = run.taxi.ok("get PlayDateReward")["text"];
         EXPECT_EQ(date.find_first_not_of("-0123456789"), std::string::npos)
             << "written afresh as a stored date: " << date;
         run.taxi.ok("press claimReward 3");  // car 2, no coins
         EXPECT_EQ(run.saved("car2"), 1);
         run.taxi.ok("press DailyReward.backRewardBtn");
         popupClaim(run);  // taken today by the calendar: the video is offered instead
         run.taxi.ok("press DailyRewardReward.watchadbtnclick");
         run.watchVideo();
         run.taxi.ok("press giveSecondDayreward");  // its day 3, car 2 already had: 2000
       },
       2000},
      {"the same date again: the repaired date reads as today",
       "2026-03-04T20:00:00",
       {},
       [&](GameRun& run) {
         EXPECT_FALSE(run.shown("Canvas/CalendarPanel"));
         popupClaim(run);
         EXPECT_TRUE(run.shown(kPopup + "Watch")) << "today's reward is taken";
       },
       0},
  };
  for (auto& r : runs) {
    SCOPED_TRACE(std::string(r.what) + " at " + r.clock);
    GameRun run(data, r.clock, r.setUp);
    const int before = run.saved("coins");
    r.play(run);
    EXPECT_EQ(run.saved("coins") - before, r.paid);
    EXPECT_EQ(run.taxi.finish(), 0);
  }
}

}  // namespace
