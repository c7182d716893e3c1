// What a headless frame of the level scene costs, against Bullet alone stepping the same world.
//
// Side A, "level frame": the game as `taxi --headless --scene GamePlay` runs it, built through
// app::App with headless options and a temporary data folder in which the saved "level" is set
// first (1, then 3). One call is App::step(): one whole frame of 1/60 s (input, the ads' clock, the
// UI's pointers, the physics step with its scene sync, the game's scripts, routines, animation).
// The car is driven through the real input path: a finger held on the on-screen gas pedal of
// DrivingControls (pressed while the car is under the cruising speed, lifted above it), which
// CarController reads before each fixed step. It drives east along the lane at z = 141, clear of
// the levels' first points; at the end of the lane it is teleported back to its start at the
// cruising speed (rare: once in some hundreds of frames).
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
// Prints level 1 and level 3 (min / median / max of each side, the ratio run by run, goal 1.2).
// --runs N sets the number of runs (default 5); --check first prints where the chassis is and how
// fast it goes after a batch of each side, to show that both really drive; --level N runs that
// level alone; --crowd N switches on N walkers of the level's crowd pool (default: as many as the
// level says), so that both sides have them (their static colliders are in the Bullet world too).
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/App.h"
#include "bench/Compare.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Layout.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/DrivingControls.h"
#include "game/mission/Crowd.h"
#include "game/mission/timer.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr float kCruiseKmh = 40.f;
constexpr float kLaneZ = 141.f;  // the eastbound lane of the fourth road (48 * 3 - 3)
constexpr float kLaneStartX = 15.f;
constexpr float kFrame = 1.f / 60.f;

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
  LevelRun(const Level& level, int crowd) : level_(level), game_(makeGame(level, data_)) {
    openOrDie(*game_);
    engine::Engine& e = game_->engine();
    physics_ = e.module<engine::PhysicsWorld>();
    // Let the scene start and the countdown begin, then give it all the time the bench needs.
    for (int i = 0; i < 30; ++i) game_->step();
    if (game::timer::instance) game::timer::instance->timeLeft = 1e6f;
    if (auto* c = static_cast<game::Crowd*>(e.findComponent(game::Crowd::staticTypeName))) {
      if (crowd >= 0) {
        c->count = crowd;
        c->switchOn();
      }
      walkers_ = c->walking();
    }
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
    if (kmh < kCruiseKmh && !pressing_) {
      if (auto r = engine::screenRect(*controls_->gasPedal.raw(), in.screenSize)) {
        in.pointerDown(0, r->center());
        pressing_ = true;
      }
    } else if (kmh >= kCruiseKmh && pressing_) {
      in.pointerUp(0, {0.f, 0.f});
      pressing_ = false;
    }
    if (car_->transform().position().x > level_.laneEndX) {
      toLaneStart();
      ++wraps_;
    }
    game_->step();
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

  float speedKmh() const { return car_->speedKmh(); }
  int wraps() const { return wraps_; }
  uint64_t scriptListBuilds() const { return game_->engine().scriptListBuilds(); }
  int substeps() const { return substeps_; }
  int objects() const { return bullet_->getNumCollisionObjects(); }
  int walkers() const { return walkers_; }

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
  bool pressing_ = false;
  int wraps_ = 0;
  int walkers_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runsFromArgs(argc, argv);
  const int calls = 300;  // 5 s of play a batch
  int only = 0;           // --level N: that level alone (profiling)
  int crowd = -1;         // --crowd N: walkers on (-1: the level's own count)
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--level") == 0) only = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--crowd") == 0) crowd = std::atoi(argv[i + 1]);
  }
  for (const Level& level : {Level{1, 177.f}, Level{3, 273.f}}) {
    if (only && level.number != only) continue;
    LevelRun run(level, crowd);
    const uint64_t builds = run.scriptListBuilds();
    if (bench::hasFlag(argc, argv, "--check")) run.check();
    auto c = bench::compare(
        "level " + std::to_string(level.number) + " frame, car driving", [&] { run.frameA(); },
        [&] { run.frameB(); }, runs, calls);
    bench::print(c, "level frame (App::step)", "Bullet alone", 1.2);
    std::printf(
        "  car at %.1f km/h after the runs; %d sub-steps a frame; %d Bullet objects; %d "
        "lane wraps; %d walkers\n",
        run.speedKmh(), run.substeps(), run.objects(), run.wraps(), run.walkers());
    std::printf("  the engine's list of live scripts rebuilt %llu times in those frames\n",
                static_cast<unsigned long long>(run.scriptListBuilds() - builds));
  }
  return 0;
}
