// The chain of pick-up and drop-off points and the taxi's handler: the pick-up and final drop-off
// timelines, a drop-off that leads on, two passengers at one pick-up, obstacle and pedestrian
// hits, the hail volumes.
#include <string>
#include <vector>

#include "game/menu/MainMenu.h"
#include "game/mission/taxicalling.h"
#include "game/mission/timer.h"
#include "tests/game/mission_world.h"

namespace {

using missiontest::MissionWorld;

// Compares each axis on its own within 0.001 units, which absorbs float rounding but not a single
// walking step of 0.05.
void expectNear(glm::vec3 got, glm::vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

// Seconds after entering: car stopped at 0, passenger sent off at 2.7, first step at 2.9, arrival
// at 4.8. The chain moves on at the arrival itself, and the message then holds the car and hides
// the controls for 2 s more.
TEST(PickUp, StopsTheCarSendsThePassengerAndMovesTheChainOnWhenTheyArrive) {
  MissionWorld m;
  m.started();
  EXPECT_EQ(m.gm().pickdrop.get(), &m.level("Stage1")) << "registered when the level came on";
  const glm::vec3 waiting = m.position("Level/Stage1/Waiting1");

  m.enter("Stage1/Point");
  m.mark();
  // Kept apart from the mark, which is moved to the arrival further down while the walk's length
  // is still measured from here.
  const double entered = m.now();
  EXPECT_TRUE(m.carStopped());
  EXPECT_TRUE(m.shotPlaying());
  EXPECT_FALSE(m.shown("UI/Controls"));

  m.justBefore(2.7);
  EXPECT_FALSE(m.animator("Level/Stage1/Waiting1").getBool("Walk"));
  m.to(2.7);
  EXPECT_TRUE(m.animator("Level/Stage1/Waiting1").getBool("Walk")) << "sent off";
  m.justBefore(2.9);
  expectNear(m.position("Level/Stage1/Waiting1"), waiting, "waits 0.2 s more");
  m.to(2.9);
  // The passenger waits at x 5.025 and the boarding point is at x 2, so a lower x means it is
  // approaching.
  EXPECT_LT(m.position("Level/Stage1/Waiting1").x, waiting.x) << "first step towards the taxi";

  // The message opens on the arrival frame, so stopping on it gives the arrival time. After 57
  // steps of 0.05 units 0.175 are left, which counts as there, while the 0.225 left after 56 does
  // not. The half-frame tolerance below accepts only that one frame, 4.8 s after entering.
  ASSERT_TRUE(m.until([&] { return !m.message().empty(); }));
  // 3.025 units away: 57 steps of 3 units a second times a frame's 1/60 s, one step every
  // second frame, and the 58th finds the passenger there.
  EXPECT_NEAR(m.now() - entered, 2.9 + 57 * 2 * MissionWorld::kFrame, MissionWorld::kFrame / 2);
  // From here on, times count from the arrival, which is also when the message opened.
  m.mark();
  EXPECT_EQ(m.message(), "PASSENEGER PICKED!!");
  EXPECT_TRUE(m.drivingCamera());
  EXPECT_FALSE(m.stageOn("Stage1"));
  EXPECT_TRUE(m.stageOn("Stage2"));
  EXPECT_TRUE(m.shown("Level/Arrows2"));
  EXPECT_EQ(m.gm().pickdrop.get(), &m.level("Stage2"));
  EXPECT_TRUE(m.level("Stage1/Waiting1").activeSelf()) << "hidden only 0.2 s later";
  EXPECT_TRUE(m.carStopped());
  EXPECT_FALSE(m.shown("UI/Controls"));

  m.to(0.2);
  // Reads the passenger's own flag. Its stage is already off, so a check through the ancestors
  // would pass without the passenger having been hidden itself.
  EXPECT_FALSE(m.level("Stage1/Waiting1").activeSelf());
  m.justBefore(2);
  EXPECT_EQ(m.message(), "PASSENEGER PICKED!!");
  EXPECT_TRUE(m.carStopped());
  m.to(2);
  EXPECT_EQ(m.message(), "");
  EXPECT_FALSE(m.carStopped());
  EXPECT_TRUE(m.shown("UI/Controls"));
}

// Seconds after entering: 3 passenger out and message open, 4.1 walk begins, 5 message closed and
// congratulations shown, 5.5 and 7 the two requests to move the chain on, 9 the Complete panel.
TEST(FinalDropOff, LetsThePassengerOutAndCompletesTheLevel) {
  MissionWorld m({.startAtDrop = true});
  m.started();
  ASSERT_EQ(m.gm().pickdrop.get(), &m.level("Stage2"));

  m.enter("Stage2/Point");
  m.mark();
  EXPECT_TRUE(m.carStopped());
  EXPECT_TRUE(m.shotPlaying());
  EXPECT_FALSE(m.shown("UI/Controls"));

  m.justBefore(3);
  EXPECT_EQ(m.message(), "");
  EXPECT_FALSE(m.level("Stage2/Out1").activeSelf());
  // The level counts as complete from the moment the passenger gets out, 2 s before the player is
  // shown it.
  EXPECT_FALSE(m.gm().isComplete);
  EXPECT_TRUE(m.shown("Level/Arrows2"));
  m.to(3);
  EXPECT_EQ(m.message(), "PASSENEGER DROPPED!!");
  EXPECT_FALSE(m.carStopped());
  EXPECT_TRUE(m.level("Stage2/Out1").activeSelf());
  // Read once and reused below, which holds because nothing moves the taxi during this test.
  const glm::vec3 boarding = m.position("Taxi/TaxiPoint");
  expectNear(m.position("Level/Stage2/Out1"), boarding, "gets out at the taxi");
  // The boarding point is built turned 90 degrees about y, so a passenger left with its own
  // rotation would fail here.
  expectNear(m.obj("Level/Stage2/Out1").transform().eulerAngles(), {0, 90, 0}, "facing as it");
  EXPECT_TRUE(m.gm().isComplete);
  EXPECT_FALSE(m.shown("Level/Arrows2"));

  m.justBefore(4.1);
  expectNear(m.position("Level/Stage2/Out1"), boarding, "walks off only after 1.1 s");
  // Two frames past the end of the wait, so that a step taken every second frame is sure to have
  // happened.
  m.to(4.1 + 2 * MissionWorld::kFrame);
  EXPECT_GT(m.position("Level/Stage2/Out1").x, boarding.x) << "towards the drop target";

  m.justBefore(5);
  EXPECT_EQ(m.message(), "PASSENEGER DROPPED!!");
  EXPECT_FALSE(m.shown("UI/Congrats"));
  m.to(5);
  EXPECT_EQ(m.message(), "");
  EXPECT_TRUE(m.shown("UI/Congrats")) << "completed";
  EXPECT_FALSE(m.shown("UI/Controls")) << "shown by the message closing, hidden by completion";

  m.justBefore(5.5);
  EXPECT_TRUE(m.shotPlaying());
  m.to(5.5);
  EXPECT_TRUE(m.drivingCamera());
  EXPECT_TRUE(m.stageOn("Stage2")) << "nothing follows the last point";

  // The second request, 4 s after the message opened, must also leave the last stage in place, as
  // Stage2 has no next point here.
  m.to(7);
  EXPECT_TRUE(m.stageOn("Stage2"));
  EXPECT_EQ(m.gm().pickdrop.get(), &m.level("Stage2"));

  m.justBefore(9);
  EXPECT_FALSE(m.shown("UI/Complete"));
  m.to(9);
  EXPECT_TRUE(m.shown("UI/Complete"));
  EXPECT_EQ(m.failures(), 0);

  // The drop target is 10 units from the boarding point. One step of 0.05 every second frame
  // covers 1.5 units a second, so the walk begun at 4.1 s ends after about 6.5 s, shortly after
  // this wait starts.
  ASSERT_TRUE(m.until([&] { return m.animator("Level/Stage2/Out1").getBool("Idle"); }, 20));
  EXPECT_FALSE(m.animator("Level/Stage2/Out1").getBool("Walk"));
  EXPECT_LT(glm::distance(m.position("Level/Stage2/Out1"), missiontest::kDropTarget), 0.21f);
}

// After the last drop-off the taxi can drive out of the point and back in: the passengers get
// out again, but the level has completed once and pays and logs nothing more.
TEST(FinalDropOff, EnteredAgainAfterTheLevelCompletedPaysAndLogsNothingMore) {
  const int totalBefore = game::MainMenu::totalLevels;
  game::MainMenu::totalLevels = 3;
  {
    MissionWorld m({.startAtDrop = true});
    m.w.save.setInt("level", 1);
    m.started();
    auto completions = [] {
      int n = 0;
      for (auto& e : sdk::Analytics::eventsThisRun()) n += e == "LevelComplete1";
      return n;
    };
    m.enter("Stage2/Point");
    m.seconds(10);
    ASSERT_TRUE(m.shown("UI/Complete"));
    ASSERT_EQ(m.w.save.getInt("coins"), 100);
    for (int again = 1; again <= 2; ++again) {
      SCOPED_TRACE(again);
      m.enter("Stage2/Point");
      m.mark();
      m.to(3.1);
      EXPECT_EQ(m.message(), "PASSENEGER DROPPED!!");
      m.to(12);
      EXPECT_EQ(m.w.save.getInt("coins"), 100);
      EXPECT_EQ(completions(), 1);
      EXPECT_EQ(m.obj("UI/CompleteAudio").getComponent<engine::AudioSource>()->plays(), 1);
      EXPECT_FALSE(m.shown("UI/Congrats"));
      EXPECT_TRUE(m.shown("UI/Complete"));
      EXPECT_FALSE(m.shown("UI/Controls")) << "the controls stay hidden after completion";
    }
  }
  game::MainMenu::totalLevels = totalBefore;
}

// A drop-off's message asks the chain to move on twice, 2.5 s and 4 s after it opens. The first
// moves past the drop-off; the second must leave the stage the player now drives to in place.
TEST(DropOff, ThatLeadsOnReleasesTheCarAndKeepsTheNextStageUntilTheTaxiGetsThere) {
  // With finalDrop off, Stage2 gets a next point and its PickPoint no longer completes the level.
  MissionWorld m({.finalDrop = false, .startAtDrop = true});
  m.started();
  m.enter("Stage2/Point");
  m.mark();
  m.to(3);
  EXPECT_EQ(m.message(), "PASSENEGER DROPPED!!");
  EXPECT_FALSE(m.carStopped());
  EXPECT_FALSE(m.gm().isComplete);
  EXPECT_TRUE(m.shown("Level/Arrows2")) << "only the last point hides its arrow";

  m.justBefore(5.5);
  EXPECT_TRUE(m.stageOn("Stage2"));
  // The first request comes 2.5 s after the message opened at 3 s; the second falls due at 7 s.
  m.to(5.5);
  EXPECT_FALSE(m.stageOn("Stage2"));
  EXPECT_TRUE(m.stageOn("Stage3"));
  EXPECT_TRUE(m.shown("Level/Arrows3"));
  EXPECT_EQ(m.gm().pickdrop.get(), &m.level("Stage3"));

  m.to(7);
  EXPECT_TRUE(m.stageOn("Stage3")) << "the second request is the drop-off's, not Stage3's";
  EXPECT_FALSE(m.stageOn("Stage4"));
  EXPECT_EQ(m.gm().pickdrop.get(), &m.level("Stage3"));

  // Past 5 s and 9 s, when a final drop-off would have shown its two panels.
  m.to(12);
  EXPECT_FALSE(m.shown("UI/Congrats"));
  EXPECT_FALSE(m.shown("UI/Complete"));
  EXPECT_TRUE(m.shown("UI/Controls"));

  // Stage3's own request, once its passengers are in, still moves the chain on.
  m.gm().setDefaultcamera();
  // Stage3 is built without passengers, so the call is made directly instead of being reached
  // through an arrival.
  EXPECT_FALSE(m.stageOn("Stage3"));
  EXPECT_TRUE(m.stageOn("Stage4"));
}

// Driving in again just before the passengers get out opens a second message, 3 s later, after
// the chain has already left the drop-off: its two requests are not Stage3's either.
TEST(DropOff, EnteredTwiceStillLeavesTheNextStageInPlace) {
  MissionWorld m({.finalDrop = false, .startAtDrop = true});
  m.started();
  m.enter("Stage2/Point");
  m.mark();
  m.to(2.9);
  // Entering at 2.9 s, while the first sequence is still 0.1 s from its message, starts a second
  // one whose message is due at 5.9 s.
  m.enter("Stage2/Point");
  m.to(5.5);
  EXPECT_TRUE(m.stageOn("Stage3"));
  m.to(5.9);
  EXPECT_EQ(m.message(), "PASSENEGER DROPPED!!") << "the second message";
  // The second message's requests fall due at 8.4 s and 9.9 s, so by 12 s all four have been made
  // and only the first has moved the chain.
  m.to(12);
  EXPECT_TRUE(m.stageOn("Stage3"));
  EXPECT_FALSE(m.stageOn("Stage4"));
  m.gm().callNextPointDrop();
  EXPECT_TRUE(m.stageOn("Stage4")) << "and Stage3's own request moves it on";
}

// The first passenger needs 17 steps and the second 47, so the second is due 1 s after the first.
// The first arrival switches Stage1 off: a passenger inside it stops there, while one in the
// street walks on and arrives.
TEST(PickUp, TwoWaitingPassengersEachArriveUnlessTheirStageGoesFirst) {
  struct Case {
    bool inStage;
    bool secondArrives;  // shows the message again and moves the chain on once more
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.inStage ? "in the pick-up stage" : "outside it");
    // With finalDrop off, Stage3 exists, so a second arrival has somewhere visible to move the
    // chain to.
    MissionWorld m({.waiting = {1.025f, 2.525f}, .waitingInStage = c.inStage, .finalDrop = false});
    const std::string where = c.inStage ? "Level/Stage1/" : "Level/Street/";
    m.started();
    m.enter("Stage1/Point");
    ASSERT_TRUE(m.until([&] { return !m.message().empty(); }));
    EXPECT_TRUE(m.stageOn("Stage2"));
    m.seconds(5);
    EXPECT_FALSE(m.obj(where + "Waiting1").activeSelf());
    // The own flag is cleared only after an arrival, so it still tells the two cases apart when
    // the passenger's stage has been switched off around it.
    EXPECT_EQ(!m.obj(where + "Waiting2").activeSelf(), c.secondArrives);
    EXPECT_EQ(m.stageOn("Stage2"), !c.secondArrives);
    EXPECT_EQ(m.stageOn("Stage3"), c.secondArrives);
  }
}

TEST(Obstacles, HitsOneToFourCountDownAndTheFifthFailsTheLevel) {
  struct Case {
    int hit;
    const char* shown;
    bool failed;
  };
  MissionWorld m;
  m.started();
  // One taxi, hit after hit: the sixth hit shows no negative count and fails nothing again.
  for (const Case c : {Case{1, "4", false}, Case{2, "3", false}, Case{3, "2", false},
                       Case{4, "1", false}, Case{5, "0", true}, Case{6, "0", true}}) {
    SCOPED_TRACE(c.hit);
    // No frames run between the hits, so the count, the text and the failure must all be set
    // within the contact call itself.
    m.hit("Obstacle");
    EXPECT_EQ(m.handler().failIndex, c.hit);
    EXPECT_EQ(m.text("HealthTxt"), c.shown);
    // Counts failure events for this run, so a sixth hit that failed the level again would read 2.
    EXPECT_EQ(m.failures(), c.failed ? 1 : 0);
    EXPECT_EQ(m.shown("UI/FailImg"), c.failed);
    EXPECT_EQ(m.carStopped(), c.failed);
  }
}

TEST(Pedestrian, AHitFailsTheLevelAtOnceWhateverTheObstacleHits) {
  // Three earlier hits leave the level one step closer to failing but still running, so the
  // failure can only come from the pedestrian.
  for (int before : {0, 3}) {
    SCOPED_TRACE(before);
    MissionWorld m;
    m.started();
    for (int i = 0; i < before; ++i) m.hit("Obstacle");
    m.hit("Pedestrian");
    EXPECT_EQ(m.failures(), 1);
    EXPECT_TRUE(m.shown("UI/FailImg"));
    EXPECT_TRUE(m.carStopped());
    EXPECT_FALSE(m.obj("Taxi").getComponent<engine::Collider>()->enabled()) << "no more contacts";
    // The pedestrian is not added to the obstacle count: after three obstacle hits it still reads
    // 3.
    EXPECT_EQ(m.handler().failIndex, before);
    // The animator needs a few frames to act on its Dead trigger and enter Fall, unlike the checks
    // above, which hold at once.
    m.seconds(0.1);
    EXPECT_EQ(m.animator("Level/Pedestrian").stateName(), "Fall");
  }
}

// The fail panel says why the level was lost; a later failure (a pedestrian walking into the
// taxi stopped after its fifth hit) keeps the first reason.
TEST(LevelFailure, TheFailPanelSaysWhyTheLevelWasLost) {
  struct Case {
    const char* name;
    void (*fail)(MissionWorld&);
    const char* reason;
  } cases[] = {
      {"the countdown", [](MissionWorld&) { game::timer::instance->timeLeft = 1; }, "TIME IS UP"},
      {"five hits",
       [](MissionWorld& m) {
         for (int i = 0; i < 5; ++i) m.hit("Obstacle");
       },
       "TOO MANY HITS"},
      {"a pedestrian", [](MissionWorld& m) { m.hit("Pedestrian"); }, "YOU HIT A PEDESTRIAN"},
      {"five hits, then a pedestrian",
       [](MissionWorld& m) {
         for (int i = 0; i < 5; ++i) m.hit("Obstacle");
         m.seconds(1);
         m.hit("Pedestrian");
       },
       "TOO MANY HITS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MissionWorld m;
    m.started();
    c.fail(m);
    m.seconds(5);
    ASSERT_TRUE(m.shown("UI/Fail"));
    EXPECT_EQ(m.text("FailReason"), c.reason);
  }
}

TEST(PlayerCollision, OtherTriggersAndAPointWithoutItsScriptLeaveThePassengersAlone) {
  struct Case {
    const char* tag;
    bool stops;  // car stopped and the shot played
  };
  for (const Case c : {Case{"Pick", true}, Case{"Drop", true}, Case{"Fail", false}}) {
    SCOPED_TRACE(c.tag);
    MissionWorld m;
    m.started();
    // The handler goes by the tag to stop the car and play the shot, while the passengers depend
    // on the PickPoint, which this object lacks. As a trigger, Fail does nothing; it counts only
    // as a contact.
    m.level("Obstacle").tag = c.tag;  // a trigger with no PickPoint
    m.enter("Obstacle");
    EXPECT_EQ(m.carStopped(), c.stops);
    EXPECT_EQ(m.shotPlaying(), c.stops);
    // Beyond the 2.7 s and 3 s at which a real point would send its passenger or open its message.
    m.seconds(5);
    EXPECT_EQ(m.carStopped(), c.stops) << "the sequence ends after the shot";
    EXPECT_EQ(m.message(), "");
    EXPECT_TRUE(m.stageOn("Stage1"));
    EXPECT_FALSE(m.animator("Level/Stage1/Waiting1").getBool("Walk"));
  }
}

TEST(Hail, EveryEntryOfTheTaxiPlaysThePassengersCall) {
  for (bool female : {false, true}) {
    SCOPED_TRACE(female ? "female" : "male");
    MissionWorld m;
    m.started();
    auto& hail = *m.level("Stage1/Hail").getComponent<game::taxicalling>();
    // The level is built with the male voice, so the field is set on the live component before the
    // first entry.
    hail.isFemale = female;
    auto& taxiCollider = *m.obj("Taxi").getComponent<engine::Collider>();
    hail.onTriggerEntry(taxiCollider);
    hail.onTriggerEntry(taxiCollider);
    // A collider that is not the taxi's must stay silent, otherwise the count below would be 3.
    hail.onTriggerEntry(*m.level("Pedestrian").getComponent<engine::Collider>());
    EXPECT_EQ(m.plays(female ? "femaleAudio" : "maleAudio"), 2);
    EXPECT_EQ(m.plays(female ? "maleAudio" : "femaleAudio"), 0);
  }
}

}  // namespace
