// The level loader: the saved level switched on, the saved car at that level's start marker.
#include <glm/gtx/euler_angles.hpp>
#include <limits>
#include <optional>

#include "engine/core/Describe.h"
#include "engine/core/Script.h"
#include "game/mission/GameManager.h"
#include "game/mission/Levelloading.h"
#include "tests/game/GameWorld.h"

namespace {

using gametest::GameWorld;
using gametest::json;

// Records, in one shared log, when the level's objects and the car come to life, and where the
// car is at that moment.
std::vector<std::string> g_log;
// Sits on a point inside each level and on every car. These start inactive, so an entry in the log
// means the loader switched that object on.
class LoadWitness : public engine::Script {
  TAXI_COMPONENT(LoadWitness)
 public:
  void onCreate() override {
    const auto p = transform().position();
    g_log.push_back(object().name + " created at " + std::to_string(int(p.x)) + "," +
                    std::to_string(int(p.z)) +
                    (game::GameManager::instance ? " with a controller" : " without a controller"));
  }
};
TAXI_DESCRIBE(LoadWitness) {}

// The type name must match the class registered with engine::types() before the scene is loaded.
json witness() { return {{"type", "LoadWitness"}}; }

// Builds the scene with every level and car switched off, so whatever is on afterwards is the
// loader's work.
json levelScene() {
  json levels = json::array(), cars = json::array(), starts = json::array();
  for (int i = 1; i <= 2; ++i) {
    levels.push_back(
        {{"name", "Level" + std::to_string(i)},
         {"active", false},
         {"children", {{{"name", "Point" + std::to_string(i)}, {"components", {witness()}}}}}});
    // The markers differ in place and turn, so a car at the wrong one is noticed: Start1 is at
    // (10, 0.5, -20) turned 90 degrees, Start2 at (20, 0.5, -40) turned 180.
    starts.push_back(
        {{"name", "Start" + std::to_string(i)},
         {"transform",
          {{"position", {10.0 * i, 0.5, -20.0 * i}}, {"rotation", {0, 90.0 * i, 0}}}}});
  }
  // Cars are named from 0 and levels from 1, matching the saved keys: player 0 is car0, while
  // level 1 is Level1, the first entry of the list.
  for (int i = 0; i < 6; ++i)
    cars.push_back({{"name", "car" + std::to_string(i)},
                    {"tag", "Player"},
                    {"active", false},
                    {"components", {witness()}}});
  return json::array({{{"name", "GameManager"}, {"components", {{{"type", "GameManager"}}}}},
                      {{"name", "Levelloading"},
                       {"components",
                        {{{"type", "Levelloading"},
                          {"fields",
                           {{"Levels", {"Levels/Level1", "Levels/Level2"}},
                            {"Players",
                             {"Players/car0", "Players/car1", "Players/car2", "Players/car3",
                              "Players/car4", "Players/car5"}},
                            {"startCubes", {"StartCubes/Start1", "StartCubes/Start2"}}}}}}}},
                      {{"name", "Levels"}, {"children", levels}},
                      {{"name", "Players"}, {"children", cars}},
                      {{"name", "StartCubes"}, {"children", starts}}});
}

constexpr std::optional<int> kAbsent;
// Subtracting one from this value to get a list index would overflow an int.
constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

struct LevelCase {
  const char* name;
  std::optional<int> level, player;  // kAbsent: the key was never written
  const char* levelOn;               // the level switched on, or "" for none
  const char* carOn;                 // the car switched on, or "" for none
  // With no car on it is 0 and is not read, as the test returns before looking up a marker.
  int start;                         // the start marker the car stands on
};

class LevelLoading : public ::testing::TestWithParam<LevelCase> {
 protected:
  // The type has to be known before a scene naming it is loaded, and the log is shared by all
  // tests in the file, so entries of an earlier case must go.
  void SetUp() override {
    engine::types().add<LoadWitness>();
    g_log.clear();
  }
};

TEST_P(LevelLoading, SwitchesOnTheSavedLevelAndPlacesTheSavedCar) {
  const LevelCase& c = GetParam();
  GameWorld w;
  if (c.level) w.save.setInt("level", *c.level);
  if (c.player) w.save.setInt("player", *c.player);
  w.load(levelScene(), "GamePlay");
  w.frames(1);

  // Absent keys are written as 1; present ones are left as they were.
  EXPECT_EQ(w.save.getInt("level"), c.level.value_or(1));
  // A value out of range is not corrected either: a saved player of 6 is still 6 afterwards.
  EXPECT_EQ(w.save.getInt("player"), c.player.value_or(1));

  for (const char* level : {"Level1", "Level2"})
    EXPECT_EQ(w.object(std::string("Levels/") + level).activeSelf(),
              std::string(c.levelOn) == level)
        << level;
  // Counting the cars that are on catches a second one switched on beside the right one.
  int carsOn = 0;
  for (auto& car : w.object("Players").children()) carsOn += car->activeSelf();
  EXPECT_EQ(carsOn, *c.carOn ? 1 : 0);

  auto& player = game::GameManager::instance->player;
  // A bad level also keeps a valid car off, as with level 0 and player 2, while a bad car leaves
  // the level on. The return matters, since the checks below follow the player reference.
  if (!*c.carOn) {
    EXPECT_FALSE(player.alive()) << "the controller gets no car";
    return;
  }
  ASSERT_TRUE(player.alive());
  EXPECT_EQ(player->name, c.carOn);
  EXPECT_EQ(game::Levelloading::instance->currentplayer, c.player.value_or(1));
  // The level is kept as a list index, one below the saved number, while the player is kept as
  // saved: level 2 with player 5 gives 1 and 5.
  EXPECT_EQ(game::Levelloading::instance->currentlevel, c.level.value_or(1) - 1);
  const auto& start = w.object("StartCubes/Start" + std::to_string(c.start)).transform();
  EXPECT_NEAR(glm::distance(player->transform().position(), start.position()), 0.f, 1e-4f);
  EXPECT_NEAR(player->transform().eulerAngles().y, 90.f * c.start, 1e-3f);
}

// The cases cover absent keys, both ends of the valid ranges, the first values outside them and
// the extremes of int. Each case's name becomes part of its test's name, so it must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Keys, LevelLoading,
                         ::testing::Values(LevelCase{"fresh", kAbsent, kAbsent, "Level1", "car1",
                                                     1},
                                           LevelCase{"firstCar", 1, 0, "Level1", "car0", 1},
                                           LevelCase{"secondLevel", 2, 5, "Level2", "car5", 2},
                                           LevelCase{"levelZero", 0, 2, "", "", 0},
                                           LevelCase{"levelPastTheEnd", 3, 2, "", "", 0},
                                           // No arithmetic on a saved value may overflow: the
                                           // extremes fail the level step like any other.
                                           LevelCase{"smallestLevel", kMin, 2, "", "", 0},
                                           LevelCase{"largestLevel", kMax, 2, "", "", 0},
                                           LevelCase{"smallestCar", 1, kMin, "Level1", "", 0},
                                           LevelCase{"carPastTheEnd", 2, 6, "Level2", "", 0},
                                           LevelCase{"negativeCar", 1, -1, "Level1", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelLoadingOrder, LevelFirstThenTheCarAlreadyAtItsMarker) {
  engine::types().add<LoadWitness>();
  g_log.clear();
  GameWorld w;
  w.save.setInt("level", 2);
  w.save.setInt("player", 3);
  w.load(levelScene(), "GamePlay");
  w.frames(1);
  // The order and the places both matter. Point2 comes first, so the level is on before the car,
  // and car3 logs its marker's position rather than 0,0, so it was moved before being switched on.
  // An exact match also shows that nothing else woke.
  EXPECT_EQ(g_log, (std::vector<std::string>{"Point2 created at 0,0 with a controller",
                                             "car3 created at 20,-40 with a controller"}));
}

}  // namespace
