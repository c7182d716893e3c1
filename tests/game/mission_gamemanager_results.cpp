// The level's results: stars, coins and progress at completion, failure, the way on to the next
// level, and the rewards of the level's videos.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene/Camera.h"
#include "game/ads/RewardRoutes.h"
#include "game/mission/CameraRotate.h"
#include "tests/game/level_world.h"

namespace {

using game::GameManager;
using game::RewardRoutes;
using game::VideoCondition;
using leveltest::LevelOptions;
using leveltest::LevelWorld;

// The largest coin balance that can be saved; the cases at the top of the range are built from it.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Counts the stars tinted yellow. A star of some third colour fails the test inside here, yet
// counting goes on, so the caller's own check still runs.
int starsShown(const LevelWorld& l) {
  int n = 0;
  for (const char* star : {"Star1", "Star2", "Star3"}) {
    const engine::Color c = l.tint(star);
    if (c == GameManager::starYellow) {
      ++n;
    } else {
      EXPECT_EQ(c, leveltest::kGrey) << star << ": a star not earned keeps the scene's colour";
    }
  }
  return n;
}

TEST(LevelStars, FewHitsOrMuchTimeLeftEarnMoreStars) {
  // Up to one hit earns three stars whatever the time. With two hits, more than 50 s left earns
  // three and anything less still two. From three hits on, more than 50 s earns three, more than
  // 30 s two and the rest one: three hits with 31 left give two stars, with 30 left one.
  struct Case {
    int hits;
    float left;
    int stars;
  } cases[] = {{0, 0, 3},  {1, 5, 3},  {2, 51, 3}, {2, 50, 2}, {2, 40, 2}, {2, 10, 2},
               {3, 51, 3}, {3, 50, 2}, {3, 31, 2}, {3, 30, 1}, {4, 20, 1}, {4, 51, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("hits " + std::to_string(c.hits) + ", left " + std::to_string(c.left));
    LevelWorld l;
    l.w.frames(1);
    l.hits(c.hits);
    // No frame runs between this write and giveStars(), so the countdown cannot tick a boundary
    // value such as exactly 50 down to 49.
    l.countdown().timeLeft = c.left;
    l.gm().giveStars();
    EXPECT_EQ(starsShown(l), c.stars);
  }
}

// The stars read the seconds left after the last tick, one less than the display: 52 on the
// display is 51 left, more than 50; 51 on the display is exactly 50, which is not.
TEST(LevelStars, TheDisplayedSecondsAreOneMoreThanTheSecondsCounted) {
  for (auto [shown, stars] : {std::pair{"52", 3}, std::pair{"51", 2}}) {
    SCOPED_TRACE(shown);
    LevelWorld l;
    // With three hits the time decides the stars: 51 left gives three, exactly 50 gives two.
    l.hits(3);
    while (l.text("TimerTxt") != shown) l.seconds(0.5);
    l.gm().isComplete = true;  // the final drop-off begins
    // Longer than one tick, so a countdown still running would show: from 52 on the display it
    // would fall to about 49 left and lose a star.
    l.seconds(2);
    l.gm().levelCompleted();
    EXPECT_EQ(starsShown(l), stars);
    EXPECT_EQ(l.text("TimerTxt"), shown) << "the display keeps the last number counted";
  }
}

TEST(LevelCompletion, PaysAndOpensTheNextLevelExceptOnTheLast) {
  struct Case {
    const char* name;
    // A totalLevels of 0 stands for a menu that never ran; the last level is then judged from the
    // scene, so level 2 still pays while level 3 does not. "Levels" rises to the completed level
    // but never falls: completing level 1 with 2 saved leaves 2.
    int level, totalLevels, levelsBefore, levelsAfter, coinsAfter;
  } cases[] = {
      {"first completion", 2, 3, 1, 2, 150},
      {"again later", 1, 3, 2, 2, 150},
      {"the last level", 3, 3, 2, 2, 50},
      {"menu never ran, not the last", 2, 0, 1, 2, 150},
      {"menu never ran, the scene's last", 3, 0, 2, 2, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWorld l({.level = c.level, .totalLevels = c.totalLevels});
    l.w.save.setInt("Levels", c.levelsBefore);
    l.w.save.setInt("coins", 50);
    l.started();
    l.gm().levelCompleted();
    EXPECT_EQ(l.gm().currentlyPlayedLevel, c.level);
    EXPECT_EQ(l.saved("Levels"), c.levelsAfter);
    EXPECT_EQ(l.saved("coins"), c.coinsAfter);
    EXPECT_TRUE(l.shown("Congrats"));
    EXPECT_FALSE(l.shown("Controls"));
    EXPECT_EQ(l.plays("CompleteAudio"), 1);
    EXPECT_EQ(l.events().back(), "LevelComplete" + std::to_string(c.level));
    // The two waits bracket the 4 s delay: at 3.9 s the panel is still hidden, at 4.1 s it is up.
    l.seconds(3.9);
    EXPECT_FALSE(l.shown("Complete"));
    l.seconds(0.2);
    EXPECT_TRUE(l.shown("Complete"));
    EXPECT_FALSE(l.shown("Congrats"));
    EXPECT_FALSE(l.shown("FollowCam"));
    // The panel shows the balance even when the last level pays nothing, here 50.
    EXPECT_EQ(l.text("TotalC"), std::to_string(c.coinsAfter));
  }
}

// Behind either result panel a camera still draws: the orbiting one, from where the driving
// camera stood, circling the car at that distance and height.
TEST(LevelResults, TheOrbitingCameraCarriesOnBehindEitherPanel) {
  struct Case {
    const char* name;
    // A pointer to the method that ends the level, so both endings run through the same checks.
    void (GameManager::*end)();
    double panelAfter;
    const char* panel;
  } cases[] = {{"complete", &GameManager::levelCompleted, 4, "Complete"},
               {"fail", &GameManager::levelFailed, 3, "Fail"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWorld l;
    l.started();
    // Both positions are taken before the level ends, while the driving view is still in use; the
    // orbit is measured against them later.
    const glm::vec3 car = l.car().transform().position();
    const glm::vec3 view = l.at("FollowCam").transform().position();
    (l.gm().*c.end)();
    // Stops just short of the panel: 3.95 s after a completion, 2.95 s after a failure. The next
    // wait ends 0.05 s past it.
    l.seconds(c.panelAfter - 0.05);
    EXPECT_FALSE(l.shown("OrbitCam")) << "the driving view until the panel comes";
    l.seconds(0.1);
    ASSERT_TRUE(l.shown(c.panel));
    const engine::Camera* drawing = engine::Camera::drawing(*l.w.engine);
    ASSERT_NE(drawing, nullptr) << "nothing draws behind the panel";
    ASSERT_EQ(&drawing->object(), &l.at("OrbitCam"));
    EXPECT_EQ(l.at("OrbitCam").getComponent<game::CameraRotate>()->target.get(), &l.car());
    // Drops the height, because the orbit turns about the vertical axis and its radius lies in the
    // ground plane.
    auto flat = [](glm::vec3 v) { return glm::vec2(v.x, v.z); };
    const glm::vec3 start = l.at("OrbitCam").transform().position() - car;
    // The orbit may already have run for about 0.05 s, which at 20 degrees a second is one degree;
    // the tolerance allows for that.
    EXPECT_NEAR(glm::distance(start, view - car), 0, 0.2f) << "starts where the view was";
    l.seconds(4.5);  // a quarter of the circle at the base speed
    const glm::vec3 later = l.at("OrbitCam").transform().position() - car;
    // Directions a quarter turn apart have a dot product of zero, whichever way the camera
    // circles.
    EXPECT_NEAR(glm::dot(flat(later), flat(start)), 0, 0.5f) << "turned a quarter";
    EXPECT_NEAR(glm::length(flat(later)), glm::length(flat(view - car)), 1e-3f);
    EXPECT_NEAR(later.y, view.y - car.y, 1e-3f);
    EXPECT_EQ(engine::Camera::drawing(*l.w.engine), drawing);
  }
}

// Next and a skipped level leave through the same step: 5 s of loading panel, then the next
// level, or on the last level the cross-promotion panel over the loading one and no load.
TEST(LevelNext, NextAndSkipLoadTheFollowingLevelOrShowThePromotionAfterTheLast) {
  struct Case {
    const char* name;
    bool skip;
    // Next leaves "Levels" as it was, while a skip raises it straight to the skipped level:
    // skipping level 2 takes 0 to 2, not to 1. Skipping level 1 does not lower a saved 2, and
    // skipping the last level does not raise it to 3.
    int level, levelsBefore, levelsAfter;
  } cases[] = {
      {"next", false, 1, 1, 1},
      {"next on the last level", false, 3, 2, 2},
      {"skip", true, 2, 0, 2},
      {"skip an earlier level", true, 1, 2, 2},
      {"skip the last level", true, 3, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWorld l({.level = c.level});
    l.w.save.setInt("Levels", c.levelsBefore);
    l.started();
    // Kept for its address alone and not followed later, since loading the next level replaces
    // this controller.
    GameManager* first = &l.gm();
    if (c.skip) {
      ASSERT_TRUE(RewardRoutes::route(VideoCondition::skipLevel));
    } else {
      l.gm().nextLevel();
    }
    // Checked before any time passes: the progress is saved at once, not when the loading panel
    // ends.
    EXPECT_EQ(l.saved("Levels"), c.levelsAfter);
    EXPECT_EQ(l.saved("coins"), 0) << "a skipped level pays nothing";
    EXPECT_TRUE(l.shown("Loading"));
    l.seconds(4.9);
    EXPECT_EQ(l.clicks(), 0);
    const bool last = c.level == 3;
    l.seconds(0.2);
    EXPECT_EQ(l.clicks(), 1);
    // On the last level the saved level stays 3, so nothing points past the end.
    EXPECT_EQ(l.saved("level"), last ? 3 : c.level + 1);
    EXPECT_EQ(game::GameManager::instance.get() != first, !last) << "a fresh level scene";
    if (last) {
      EXPECT_TRUE(l.shown("PromoFull"));
      EXPECT_TRUE(l.shown("Loading"));
    }
  }
}

TEST(LevelRewards, VideosPay500And200CoinsEachTimeAndShowTheBalance) {
  LevelWorld l;
  l.w.save.setInt("coins", 30);
  l.started();
  for (int video = 1; video <= 2; ++video) {
    ASSERT_TRUE(RewardRoutes::route(VideoCondition::is500coinsbyAd));
    // The balance goes 30, 530, 1030.
    const std::string balance = std::to_string(30 + 500 * video);
    EXPECT_EQ(l.text("TotalP"), balance);
    EXPECT_EQ(l.text("TotalF"), balance);
  }
  for (int video = 1; video <= 2; ++video) {
    ASSERT_TRUE(RewardRoutes::route(VideoCondition::is2xcoinsbyAd));
    // This video adds a fixed 200 despite its name: 1030 becomes 1230 and then 1430, where
    // doubling would give 2060.
    EXPECT_EQ(l.text("TotalC"), std::to_string(1030 + 200 * video));
  }
  EXPECT_EQ(l.saved("coins"), 1430);
}

// Coins never wrap round: a sum past the saved range stays at its largest value.
TEST(LevelRewards, BalancesAtTheTopOfTheRangeStayThere) {
  // The sums just pass the top: completion adds 100 to kMax - 50, the 500 coins end at kMax + 1,
  // and doubling 1073741824 gives 2147483648, also one too many.
  struct Case {
    const char* name;
    int32_t before;
    void (*earn)(LevelWorld&);
  } cases[] = {
      {"completion", kMax - 50, [](LevelWorld& l) { l.gm().levelCompleted(); }},
      {"500 coins", kMax - 499,
       [](LevelWorld&) { RewardRoutes::route(VideoCondition::is500coinsbyAd); }},
      {"200 coins", kMax, [](LevelWorld&) { RewardRoutes::route(VideoCondition::is2xcoinsbyAd); }},
      {"doubled", kMax / 2 + 1, [](LevelWorld& l) { l.gm().doubleCoins(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWorld l;
    l.w.save.setInt("coins", c.before);
    l.started();
    c.earn(l);
    EXPECT_EQ(l.saved("coins"), kMax);
  }
  // Within the range doubleCoins() really doubles, so the limit does not disturb ordinary
  // balances.
  LevelWorld l;
  l.w.save.setInt("coins", 700);
  l.started();
  l.gm().doubleCoins();
  EXPECT_EQ(l.saved("coins"), 1400);
}

TEST(LevelRewards, VideoButtonsAskOnlyWhenOnlineAndLogTheirEventsEitherWay) {
  struct Case {
    void (GameManager::*press)();
    VideoCondition wanted;
    std::vector<std::string> events;  // after the level start
  } cases[] = {{&GameManager::get500CoinsByAds, VideoCondition::is500coinsbyAd, {}},
               {&GameManager::get2xCoinsByAds, VideoCondition::is2xcoinsbyAd, {"DoubleCoins"}},
               {&GameManager::skipLevelClick, VideoCondition::skipLevel, {"SkipLevelClick"}}};
  for (const auto& c : cases) {
    for (auto network : {engine::Reachability::wifi, engine::Reachability::none}) {
      const bool online = network != engine::Reachability::none;
      SCOPED_TRACE(std::to_string(static_cast<int>(c.wanted)) + (online ? " online" : " offline"));
      LevelWorld l({.ads = true, .network = network});
      l.started();
      (l.gm().*c.press)();
      // Offline the request stays at none, so no reward is left pending for a video that was not
      // asked for.
      EXPECT_EQ(game::Ads_Manager::Instance->videoCondition.load(),
                online ? c.wanted : VideoCondition::none);
      std::vector<std::string> events{"LevelStart1"};
      events.insert(events.end(), c.events.begin(), c.events.end());
      // Comparing the whole list also catches an extra event, such as one logged by the 500 coins
      // button, which should log none.
      EXPECT_EQ(l.events(), events);
    }
  }
}

TEST(LevelFailure, ACollisionFailureEndsTheCountdownSoTheLevelFailsOnce) {
  LevelWorld l({.timeLeft = 5});
  l.w.save.setInt("coins", 80);
  l.started();
  // Still within the first second, so the display reads 5 when the failure comes and must read 5
  // at the end.
  l.seconds(0.5);
  l.gm().levelFailed();  // as the fifth obstacle hit or a pedestrian does
  EXPECT_TRUE(l.carStopped());
  EXPECT_TRUE(l.shown("FailImg"));
  l.seconds(2.9);
  EXPECT_FALSE(l.shown("Fail"));
  l.seconds(0.2);
  EXPECT_TRUE(l.shown("Fail"));
  EXPECT_EQ(l.text("TotalF"), "80");
  l.seconds(10);  // well past the moment the countdown would have reached zero
  // A countdown that ran on to zero would fail the level again, with a second sound and a second
  // event.
  EXPECT_EQ(l.plays("FailAudio"), 1);
  EXPECT_EQ(l.events(), (std::vector<std::string>{"LevelStart1", "LevelFail1"}));
  EXPECT_EQ(l.text("TimerTxt"), "5");
}

}  // namespace
