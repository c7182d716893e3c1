// What a headless frame of the level scene costs, against Bullet alone stepping the same world.
//
// Side A, "level frame": the game as `taxi --headless --scene GamePlay` runs it, built through
// app::App with headless options and a temporary data folder in which the saved "level" is set
// first (1, then 3). One call is App::step(): one whole frame of 1/60 s (input, the ads' clock, the
// UI's pointers, the physics step with its scene sync, the game's scripts, routines, animation).
// The car is driven through the real input path: a finger held on the on-screen gas pedal of
// DrivingControls (pressed while the car is under the cruising speed, lifted above it), which
// CarController reads before each fixed step; with a walker of the crowd on the road just ahead the
// finger goes to the brake pedal instead, since a pedestrian hit would fail the level and leave the
// rest of the run timing a stopped car (the summary line counts the walkers hit). It drives east
// along the lane at z = 141, clear of the levels' first points; at the end of the lane it is
// teleported back to its start at the cruising speed (rare: once in some hundreds of frames).
//
// Side B, "Bullet alone": the very same Bullet world (PhysicsWorld::bulletWorld(), with every
// static collider, trigger, the car's chassis and its btRaycastVehicle and anti-roll action) is
// stepped with the game's sub-step count and sub-step length (stepSimulation(1/60 / substeps, 0)
// per sub-step), with nothing of ours around it. So that the car moves in B too (a body left alone
// sleeps and makes Bullet look cheap), its chassis' velocity along its heading is set to the
// cruising speed before each sub-step and the wheels keep the forces last set; at the end of the
// lane it is moved back by Bullet's own setWorldTransform. Both sides share the world, so each
// run's batches go on from where the other left the car.
//
// Side C, "quiet city": the same level in the same run with its traffic and its crowd switched
// off (Traffic disabled, Crowd parked), so that a heavier Bullet world cannot hide what the living
// city costs. The switch happens between batches, outside the timing.
//
// Prints (min / median / max of each side, the ratio run by run):
//   level 1, its own traffic and crowd, A against B (goal 1.2);
//   level 3 (the busiest), its own traffic and crowd, A against B (goal 1.2);
//   level 3 with 30 traffic cars and 100 walkers, A against B (goal 1.2);
//   level 3, its own traffic and crowd, A against C (goal 1.6).
// --runs N sets the number of runs (default 5); --check first prints where the chassis is and how
// fast it goes after a batch of each side, to show that both really drive; --level N with
// --crowd N and/or --traffic N runs that one comparison (A against B) with N walkers of the
// level's crowd pool / N cars of its traffic pool switched on (default: as many as the level
// says), so that both sides have them (their colliders are in the Bullet world too).
// --callgrind F: no timing; F frames of each side in six batches taking turns, each counted by
// callgrind on its own (run it
// under valgrind --tool=callgrind --collect-atstart=no; bench/level_frame_callgrind.sh does, and
// prints the instructions per frame of each side).
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "bench/Compare.h"
#include "engine/anim/Animator.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Layout.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/DrivingControls.h"
#include "game/mission/Crowd.h"
#include "game/mission/Traffic.h"
#include "game/mission/timer.h"
#include "tests/support/TempFolder.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TAXI_HAVE_CALLGRIND 1
#endif

namespace fs = std::filesystem;

namespace {

constexpr float kCruiseKmh = 40.f;
constexpr float kLaneZ = 141.f;  // the eastbound lane of the fourth road (48 * 3 - 3)
constexpr float kLaneStartX = 15.f;
constexpr float kFrame = 1.f / 60.f;
// m ahead: enough to stop from the cruising speed for a walker who steps out
constexpr float kLookAhead = 25.f;
constexpr float kLaneHalfWidth = 4.f;  // m either side of the car's middle, the kerb included

struct Level {
  int number;
  float laneEndX;  // short of the city's east edge (48 m a block)
};

app::Options headlessOptions(const fs::path& data, const std::string& scene) {
  app::Options o;
  o.headless = true;
  o.dataDir = data.string();
  o.scene = scene;
  o.logLevel = engine::LogLevel::error;
  return o;
}

void openOrDie(app::App& a) {
  std::string message;
  if (a.open(message) != 0) {
    std::fprintf(stderr, "level_frame_compare: %s\n", message.c_str());
    std::exit(1);
  }
}

class LevelRun {
 public:
  LevelRun(const Level& level, int crowd, int traffic)
      : level_(level), game_(makeGame(level, data_)) {
    openOrDie(*game_);
    engine::Engine& e = game_->engine();
    physics_ = e.module<engine::PhysicsWorld>();
    // Let the scene start and the countdown begin, then give it all the time the bench needs.
    for (int i = 0; i < 30; ++i) game_->step();
    if (game::timer::instance) game::timer::instance->timeLeft = 1e6f;
    crowd_ = static_cast<game::Crowd*>(e.findComponent(game::Crowd::staticTypeName));
    traffic_ = static_cast<game::Traffic*>(e.findComponent(game::Traffic::staticTypeName));
    if (crowd_ && crowd >= 0) crowd_->count = crowd;
    if (traffic_ && traffic >= 0) traffic_->count = traffic;
    setCity(true);
    car_ = engine::CarController::active();
    controls_ = static_cast<engine::DrivingControls*>(
        e.findComponent(engine::DrivingControls::staticTypeName));
    if (!car_ || !controls_ || !physics_) {
      std::fprintf(stderr, "level_frame_compare: level %d has no car, controls or physics\n",
                   level.number);
      std::exit(1);
    }
    car_->setKinematic(false);
    toLaneStart();
    chassis_ = findChassis();
    substeps_ = physics_->substeps();
    for (int i = 0; i < 240; ++i) frameA();  // up to speed
  }

  // One frame of the game, the finger on the gas pedal working as cruise control.
  void frameA() {
    engine::Input& in = game_->input();
    const float kmh = car_->speedKmh();
    // Someone on the road just ahead: off the gas and on the brake (let go once nearly stopped,
    // since the brake held at a standstill reverses), as a driver would. A pedestrian hit fails
    // the level and stops the car for good, and the rest of the run would time a dead level.
    // Looked for every few frames only (a metre of the drive): the look is the bench's, not the
    // game's, and is counted with the game's frame.
    if (looked_++ % 6 == 0) ahead_ = personAhead();
    const Pedal want = ahead_                   ? (kmh > 3.f ? Pedal::brake : Pedal::none)
                       : kmh < kCruiseKmh       ? Pedal::gas
                       : pressed_ == Pedal::gas ? Pedal::none
                                                : pressed_;
    if (want != pressed_) {
      if (pressed_ != Pedal::none) in.pointerUp(0, {0.f, 0.f});
      pressed_ = Pedal::none;
      const auto& widget = want == Pedal::gas ? controls_->gasPedal : controls_->brakePedal;
      if (want != Pedal::none)
        if (auto r = engine::screenRect(*widget.raw(), in.screenSize)) {
          in.pointerDown(0, r->center());
          pressed_ = want;
        }
    }
    if (car_->transform().position().x > level_.laneEndX) {
      toLaneStart();
      ++wraps_;
    }
    // Held up (behind a traffic car that waits at a light, say) for a second: back to the start,
    // so that the batch times a car that drives, not one that stands and sleeps.
    stood_ = kmh < 5.f ? stood_ + 1 : 0;
    if (stood_ > 60) {
      toLaneStart();
      stood_ = 0;
      ++restarts_;
    }
    game_->step();
  }

  // A walker of the crowd on the car's lane, in the next few metres ahead.
  bool personAhead() const {
    if (!crowd_ || !crowd_->pool) return false;
    const glm::vec3 car = car_->transform().position();
    for (auto& child : crowd_->pool->children()) {
      if (!child->activeSelf()) continue;
      const glm::vec3 p = child->transform().position();
      const float ahead = p.x - car.x;
      if (ahead > 0.f && ahead < kLookAhead && std::abs(p.z - car.z) < kLaneHalfWidth) return true;
    }
    return false;
  }

  // One frame's worth of the same world stepped by Bullet alone.
  void frameB() {
    const btScalar sub = kFrame / static_cast<btScalar>(substeps_);
    for (int i = 0; i < substeps_; ++i) {
      btTransform t = chassis_->getWorldTransform();
      if (t.getOrigin().x() > level_.laneEndX) {
        t.getOrigin().setX(t.getOrigin().x() - (level_.laneEndX - kLaneStartX));
        chassis_->setWorldTransform(t);
        if (chassis_->getMotionState()) chassis_->getMotionState()->setWorldTransform(t);
        ++wraps_;
      }
      btVector3 fwd = t.getBasis().getColumn(2);
      fwd.setY(0);
      if (fwd.length2() > 1e-6f) fwd.normalize();
      const btVector3 v = chassis_->getLinearVelocity();
      chassis_->setLinearVelocity(fwd * (kCruiseKmh / 3.6f) + btVector3(0, v.y(), 0));
      bullet_->stepSimulation(sub, 0);
    }
  }

  // Shows that both sides really drive the car: where it is and how fast after each side's batch.
  void check() {
    auto show = [&](const char* side) {
      const btTransform& t = chassis_->getWorldTransform();
      std::printf("  after %s: chassis at (%.1f, %.2f, %.1f), %.1f km/h, scene car at x %.1f\n",
                  side, t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(),
                  chassis_->getLinearVelocity().length() * 3.6f, car_->transform().position().x);
    };
    show("start");
    for (int i = 0; i < 120; ++i) frameB();
    show("120 frames of B");
    for (int i = 0; i < 120; ++i) frameA();
    show("120 frames of A");
  }

  // Walkers of the crowd the car has hit (each falls on "Dead"): a hit spoils the run.
  int hits() const {
    int n = 0;
    if (crowd_ && crowd_->pool)
      for (auto& child : crowd_->pool->children())
        if (auto* a = child->getComponentInChildren<engine::Animator>();
            a && child->activeSelf() && a->stateName() == "Dead")
          ++n;
    return n;
  }

  float speedKmh() const { return car_->speedKmh(); }
  int wraps() const { return wraps_; }
  int restarts() const { return restarts_; }
  uint64_t scriptListBuilds() const { return game_->engine().scriptListBuilds(); }
  int substeps() const { return substeps_; }
  int level() const { return level_.number; }
  int objects() const { return bullet_->getNumCollisionObjects(); }
  int walkers() const { return crowd_ ? crowd_->walking() : 0; }
  int trafficCars() const { return traffic_ ? traffic_->activeCars() : 0; }

  // The level's traffic and crowd on (as many as the counts say, from their seeds) or off. A few
  // frames run after the switch, so that the scene's lists and the Bullet world have settled
  // before anything is timed.
  void setCity(bool on) {
    if (crowd_) {
      if (on)
        crowd_->switchOn();
      else
        crowd_->park();
    }
    if (traffic_) {
      traffic_->setEnabled(false);  // parks its cars; switched on again, it places them afresh
      if (on) traffic_->setEnabled(true);
    }
    cityOn_ = on;
    if (car_) {
      // The traffic comes back in its first places: the car starts its lane again with it.
      toLaneStart();
      for (int i = 0; i < 10; ++i) frameA();
    }
  }
  bool cityOn() const { return cityOn_; }

 private:
  static std::unique_ptr<app::App> makeGame(const Level& level,
                                            const testsupport::TempFolder& data) {
    {
      // The level scene reads the level from the saved state when it starts.
      app::App setup(headlessOptions(data.path(), ""));
      openOrDie(setup);
      setup.savedState().setInt("level", level.number);
    }
    return std::make_unique<app::App>(headlessOptions(data.path(), "GamePlay"));
  }

  void toLaneStart() {
    car_->teleport({kLaneStartX, 0.6f, kLaneZ}, 90.f);
    if (auto* body = car_->body()) body->setVelocity({kCruiseKmh / 3.6f, 0.f, 0.f});
  }

  // The car's chassis in the Bullet world: the dynamic body nearest the car.
  btRigidBody* findChassis() {
    bullet_ = physics_->bulletWorld();
    const glm::vec3 at = car_->transform().position();
    btRigidBody* best = nullptr;
    float bestD = 1e30f;
    auto& objs = bullet_->getCollisionObjectArray();
    for (int i = 0; i < objs.size(); ++i) {
      auto* b = btRigidBody::upcast(objs[i]);
      if (!b || b->getInvMass() == 0) continue;
      const btVector3 p = b->getWorldTransform().getOrigin();
      const float d = glm::length(glm::vec3(p.x(), p.y(), p.z()) - at);
      if (d < bestD) {
        bestD = d;
        best = b;
      }
    }
    if (!best) {
      std::fprintf(stderr, "level_frame_compare: no car body in the Bullet world\n");
      std::exit(1);
    }
    return best;
  }

  Level level_;
  testsupport::TempFolder data_{"taxi-level-bench"};  // the run's own data folder
  std::unique_ptr<app::App> game_;
  engine::PhysicsWorld* physics_ = nullptr;
  btDiscreteDynamicsWorld* bullet_ = nullptr;
  btRigidBody* chassis_ = nullptr;
  engine::CarController* car_ = nullptr;
  engine::DrivingControls* controls_ = nullptr;
  int substeps_ = 1;
  enum class Pedal { none, gas, brake };
  Pedal pressed_ = Pedal::none;  // the pedal the finger is on
  bool ahead_ = false;           // a walker was on the road ahead at the last look
  unsigned looked_ = 0;
  int wraps_ = 0;
  int stood_ = 0;     // frames in a row the car has been slower than 5 km/h
  int restarts_ = 0;  // times it was put back at the start for that
  game::Crowd* crowd_ = nullptr;
  game::Traffic* traffic_ = nullptr;
  bool cityOn_ = true;
};

}  // namespace

namespace {

// Runs `runs` rounds of a batch of the full city (A) and of the quiet one (C), in the order
// swapping from run to run as bench::compare does; the city is switched between batches, outside
// the timing.
bench::Comparison compareQuiet(LevelRun& run, int runs, int calls) {
  auto batch = [&](bool on) {
    if (run.cityOn() != on) run.setCity(on);
    return bench::timeCalls([&] { run.frameA(); }, calls);
  };
  batch(false);
  batch(true);
  std::vector<double> a, c;
  for (int r = 0; r < runs; ++r) {
    if (r % 2 == 0) {
      a.push_back(batch(true));
      c.push_back(batch(false));
    } else {
      c.push_back(batch(false));
      a.push_back(batch(true));
    }
  }
  run.setCity(true);
  return bench::fromRuns("level " + std::to_string(run.level()) +
                             " frame, full city against the same level with its traffic and "
                             "crowd off",
                         a, c);
}

void footer(const LevelRun& run, uint64_t builds) {
  std::printf(
      "  car at %.1f km/h after the runs; %d sub-steps a frame; %d Bullet objects; %d "
      "lane wraps; %d restarts after standing; %d traffic cars; %d walkers; %d walkers hit%s\n",
      run.speedKmh(), run.substeps(), run.objects(), run.wraps(), run.restarts(), run.trafficCars(),
      run.walkers(), run.hits(),
      run.hits() ? " (the level failed: the figures time a stopped car)" : "");
  std::printf("  the engine's list of live scripts rebuilt %llu times in those frames\n",
              static_cast<unsigned long long>(run.scriptListBuilds() - builds));
}

void versusBullet(LevelRun& run, const std::string& what, int runs, int calls, bool check) {
  const uint64_t builds = run.scriptListBuilds();
  if (check) run.check();
  auto c = bench::compare(
      "level " + std::to_string(run.level()) + " frame, " + what + ", car driving",
      [&] { run.frameA(); }, [&] { run.frameB(); }, runs, calls);
  bench::print(c, "level frame (App::step)", "Bullet alone", 1.2);
  footer(run, builds);
}

// Under callgrind: `frames` frames of each side, each batch's count dumped on its own with the
// side's name, for bench/level_frame_callgrind.sh to read and add up. The sides take turns in
// kRounds rounds, so that each side's frames are spread over the whole drive along the lane (how
// much a frame costs depends on where the car is) as in the timed comparison.
void countSides(LevelRun& run, const std::string& name, int frames, bool quiet) {
#ifdef TAXI_HAVE_CALLGRIND
  constexpr int kRounds = 6;
  const int batch = std::max(1, frames / kRounds);
  auto count = [&](const std::string& side, auto&& frame) {
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < batch; ++i) frame();
    CALLGRIND_TOGGLE_COLLECT;
    const std::string label = name + "/" + side + "/" + std::to_string(batch);
    CALLGRIND_DUMP_STATS_AT(label.c_str());
  };
  for (int r = 0; r < kRounds; ++r) {
    count("level", [&] { run.frameA(); });
    count("bullet", [&] { run.frameB(); });
    if (quiet) {
      run.setCity(false);
      count("quiet", [&] { run.frameA(); });
      run.setCity(true);
    }
  }
#else
  (void)run, (void)name, (void)frames, (void)quiet;
  std::fprintf(stderr, "level_frame_compare: built without valgrind/callgrind.h\n");
  std::exit(1);
#endif
}

int argValue(int argc, char** argv, const char* flag, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runsFromArgs(argc, argv);
  const int calls = 300;                                       // 5 s of play a batch
  const int only = argValue(argc, argv, "--level", 0);         // one level, one comparison
  const int crowd = argValue(argc, argv, "--crowd", -1);       // walkers on (-1: the level's own)
  const int traffic = argValue(argc, argv, "--traffic", -1);   // cars on (-1: the level's own)
  const int counted = argValue(argc, argv, "--callgrind", 0);  // frames a side under callgrind
  const bool check = bench::hasFlag(argc, argv, "--check");
  const Level levels[] = {Level{1, 177.f}, Level{3, 273.f}};
  const Level& busiest = levels[1];

  if (only) {
    for (const Level& level : levels) {
      if (level.number != only) continue;
      LevelRun run(level, crowd, traffic);
      if (counted > 0)
        countSides(run, "level" + std::to_string(level.number), counted, true);
      else
        versusBullet(run, "as asked", runs, calls, check);
    }
    return 0;
  }
  if (counted > 0) {
    LevelRun full(busiest, -1, -1);
    countSides(full, "full", counted, true);
    footer(full, 0);
    LevelRun dense(busiest, 100, 30);
    countSides(dense, "dense", counted, false);
    footer(dense, 0);
    return 0;
  }
  {
    LevelRun run(levels[0], -1, -1);
    versusBullet(run, "its own traffic and crowd", runs, calls, check);
  }
  {
    LevelRun run(busiest, -1, -1);
    versusBullet(run, "its own traffic and crowd (the busiest level)", runs, calls, check);
    const uint64_t builds = run.scriptListBuilds();
    auto c = compareQuiet(run, runs, calls);
    bench::print(c, "level frame, full city", "traffic and crowd off", 1.6);
    footer(run, builds);
  }
  {
    LevelRun run(busiest, 100, 30);
    versusBullet(run, "30 traffic cars and 100 walkers", runs, calls, check);
  }
  return 0;
}
