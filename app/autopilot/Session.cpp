/*
 * Plays the game's levels in turn through its own menus and its car, and writes what happens to
 * one stream and what went wrong to another. run() reaches the menu, goes through the garage and
 * the level selection, then alternates playLevel with the buttons that lead to the next level. The
 * app is stepped by frames(), until() and playLevel's loop, and all three set closed_ when the app
 * ends, after which none of them steps it again. The int methods return 0 to carry on, and run()
 * hands any other status straight back to its caller.
 */
#include "app/autopilot/Session.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "app/App.h"
#include "app/Driver.h"
#include "app/autopilot/Pilot.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Widgets.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarRecovery.h"
#include "engine/vehicle/RoadNetwork.h"
#include "game/menu/DailyScreens.h"
#include "game/menu/MainMenu.h"
#include "game/mission/GameManager.h"
#include "game/mission/PickPoint.h"
#include "game/mission/PlayerCollision.h"
#include "game/mission/Traffic.h"
#include "game/mission/TrafficLights.h"
#include "game/mission/timer.h"

namespace app::autopilot {

namespace {

// Seconds of game time each wait may take before the session gives up on it: far beyond what
// the game needs, so only a game that is stuck reaches them.
constexpr double kSplashLimit = 30.0;
constexpr double kLoadLimit = 30.0;
// A level the countdown has not ended in this long is one the autopilot cannot finish.
constexpr double kLevelLimit = 900.0;
// After a button, a player's moment before the next: the panels' tweens settle meanwhile.
constexpr double kBeat = 0.4;

// Needs the object to be alive and every parent switched on too, so a panel inside a hidden one
// does not count as showing.
bool showing(const engine::Ref<engine::SceneObject>& o) {
  const engine::SceneObject* p = o.live();
  return p && p->activeInHierarchy();
}

// The cast is unchecked: `type` has to be the name under which the engine lists T. Null when the
// scene has no such component.
template <typename T>
T* first(engine::Engine& engine, const char* type) {
  for (auto* c : engine.findComponents(type, true)) return static_cast<T*>(c);
  return nullptr;
}

// Counts the stars by their tint, compared exactly with starYellow. Alpha is left out, so a star
// that is still fading in counts already.
int stars(const game::GameManager& gm) {
  int n = 0;
  for (const auto* star : {&gm.star1, &gm.star2, &gm.star3}) {
    const engine::Image* image = star->live();
    if (image && image->color.r == game::GameManager::starYellow.r &&
        image->color.g == game::GameManager::starYellow.g &&
        image->color.b == game::GameManager::starYellow.b)
      ++n;
  }
  return n;
}

// Cuts the fraction off instead of rounding: 59.9 gives "59".
std::string whole(double seconds) { return std::to_string(static_cast<long long>(seconds)); }

// Rounds to one decimal, so 12.34 gives "12.3".
std::string tenths(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

}  // namespace

// The streams are held by reference, so they have to outlive the session.
Session::Session(App& app, std::ostream& out, std::ostream& err)
    : app_(app), out_(out), err_(err), driver_(std::make_unique<Driver>(app)) {}

Session::~Session() = default;

// std::endl flushes each line, so whoever reads the stream sees it while the level is still
// running.
void Session::say(const std::string& line) { out_ << line << std::endl; }

// Ends nothing by itself: it writes the reason and gives the status back, so that a caller can
// leave with `return stop(...)`.
int Session::stop(int status, const std::string& why) {
  err_ << "taxi: autopilot: " << why << std::endl;
  return status;
}

// Steps the app until `seconds` of engine time have passed, however many frames that takes. False
// means that the app ended, not that time ran out.
bool Session::frames(double seconds) {
  const double end = app_.engine().time().time + seconds;
  // The tiny margin spares an extra frame when the summed frame times fall short of the end by
  // rounding alone.
  while (app_.engine().time().time < end - 1e-9) {
    if (closed_ || app_.platform().quitRequested() || !app_.step()) {
      closed_ = true;
      return false;
    }
  }
  return true;
}

// The condition is tested before the clock, so one that already holds costs no step and one that
// comes true on the last step still counts. False means either the limit or a closed app; closed_
// tells the two apart.
template <typename F>
bool Session::until(F done, double limit) {
  const double end = app_.engine().time().time + limit;
  while (!done()) {
    if (app_.engine().time().time > end) return false;
    if (closed_ || app_.platform().quitRequested() || !app_.step()) {
      closed_ = true;
      return false;
    }
  }
  return true;
}

// True only when the driver answers "ok" and the app survives the pause after it. An answer
// without an "ok" field counts as a refusal.
bool Session::press(const std::string& operation, const std::string& arg) {
  const auto answer = driver_->handle("press " + operation + (arg.empty() ? "" : " " + arg));
  return answer.value("ok", false) && frames(kBeat);
}

int Session::run() {
  if (int status = toMenu()) return status;
  const int total = game::MainMenu::totalLevels;
  if (total < 1) return stop(1, "the menu lists no levels");
  // Without the option each level is played once. A larger number wraps round: 12 of 10 levels
  // plays 1 to 10, then 1 and 2.
  const int count = app_.options().autopilotLevels.value_or(total);
  say("autopilot: " + std::to_string(count) + " levels of " + std::to_string(total) + ", car " +
      std::to_string(app_.options().autopilotCar));
  int level = 1;
  if (int status = toGarageAndLevel(level)) return status;
  // `played` counts the levels finished and decides when to stop, while `level` is the number in
  // the menu and goes back to 1 after the last.
  for (int played = 1;; ++played) {
    if (int status = playLevel(level)) return status;
    if (played == count) break;
    // On from the complete panel, as a player would: Next, and 5 s of loading. After the last
    // level Next shows the promotion panel instead; from there Home, and the first level again.
    game::GameManager* gm = game::GameManager::instance.live();
    if (!press("GameManager.nextLevel")) return stop(1, "the complete panel has no Next");
    const bool last = level == total;
    if (last) {
      if (!until([&] { return gm && showing(gm->promoFullPanel); }, kLoadLimit))
        return stop(1, "no promotion panel after the last level's Next");
      if (!press("GameManager.mainMenu")) return stop(1, "the promotion panel has no Home");
      if (!until([&] { return app_.engine().sceneName() == "MainMenu"; }, kLoadLimit))
        return stop(1, "Home did not lead to the menu");
      if (!frames(1.0)) return 1;
      level = 1;
      if (int status = toGarageAndLevel(level)) return status;
    } else {
      // The scene may keep its name from one level to the next, so the load is recognised by the
      // controller no longer being the old one.
      const game::GameManager* before = gm;
      if (!until([&] { return game::GameManager::instance.live() != before; }, kLoadLimit))
        return stop(1, "Next did not load level " + std::to_string(level + 1));
      ++level;
    }
  }
  return 0;
}

int Session::toMenu() {
  if (!until([&] { return app_.engine().sceneName() == "MainMenu"; }, kSplashLimit))
    return stop(1, closed_ ? "the window was closed" : "the menu never came after the splash");
  if (!frames(1.0)) return 1;
  return closeCalendar();
}

// The calendar comes up by itself while a day's gift waits: claim what it offers, then leave it.
int Session::closeCalendar() {
  if (!game::dailyscreens::calendarPanelShowing()) return 0;
  press("DailyReward.claimReward");  // today's gift, when the calendar offers one
  // The second button is pressed only when the first is refused. The loop ends when the calendar
  // is gone, when both are refused, or after four rounds.
  for (int tries = 0; tries < 4 && game::dailyscreens::calendarPanelShowing(); ++tries)
    if (!press("DailyReward.closewatchAdPanel") && !press("DailyReward.backRewardBtn")) break;
  if (game::dailyscreens::calendarPanelShowing()) return stop(1, "the calendar would not close");
  return 0;
}

// Expects the main menu to be up. Status 2 marks a car that cannot be had, out of range or locked;
// status 1 is a menu that did not respond as expected.
int Session::toGarageAndLevel(int level) {
  game::MainMenu* menu = game::MainMenu::instance.live();
  if (!menu) return stop(1, "no menu");
  const int car = app_.options().autopilotCar;
  if (car >= menu->cars.size())
    return stop(2, "the garage has no car " + std::to_string(car) + " (its cars are 0 to " +
                       std::to_string(menu->cars.size() - 1) + ")");
  if (!press("MainMenu.openGaragePanel")) return stop(1, "the main panel has no Play");
  // The car on show is the model the garage shows; page on until it is the one asked for.
  auto onShow = [menu] {
    for (int i = 0; i < menu->cars.size(); ++i)
      if (showing(menu->cars[i])) return i;
    return -1;
  };
  // Allows one press more than there are cars, enough for a full round from any start: with 5
  // cars, 6 presses, then it gives up.
  for (int pages = 0; onShow() != car; ++pages)
    if (pages > menu->cars.size() || !press("MainMenu.NextCar"))
      return stop(1, "the garage would not page to car " + std::to_string(car));
  // A car the player does not own shows its price and video offer instead of the select button.
  const engine::Button* select = menu->selectbtn.live();
  if (!select || !select->object().activeInHierarchy() || !select->interactable)
    return stop(2, "car " + std::to_string(car) +
                       " is locked: buy it in the garage or unlock it by videos first");
  if (!press("MainMenu.selectCar")) return stop(1, "the garage would not select the car");
  if (!press("MainMenu.openLevelSelectionPanel")) return stop(1, "no way to the level selection");
  // Taken before the press, so that the wait below can tell the new level's controller from one
  // that was there already.
  const game::GameManager* before = game::GameManager::instance.live();
  if (!press("MainMenu.levelOpen", std::to_string(level)))
    return stop(1, "level " + std::to_string(level) + " is not playable in the level selection");
  if (!until(
          [&] {
            return app_.engine().sceneName() == "GamePlay" &&
                   game::GameManager::instance.live() != before;
          },
          kLoadLimit))
    return stop(1, "level " + std::to_string(level) + " never loaded");
  return 0;
}

int Session::playLevel(int level) {
  const std::string name = "level " + std::to_string(level);
  game::GameManager* gm = game::GameManager::instance.live();
  if (!gm) return stop(1, name + ": no level controller");
  // The countdown's start value, read before its first tick (0.2 s in) takes a second off.
  until([] { return game::timer::instance.live() != nullptr; }, 0.15);
  // Looked up again because the wait above may have run out. A missing clock is reported only
  // after the 0.3 s that follow, together with a missing road network.
  game::timer* clock = game::timer::instance.live();
  const float countdown = clock ? clock->timeLeft : 0.f;
  if (!frames(0.3)) return 1;
  auto* roads = first<engine::RoadNetwork>(app_.engine(), "RoadNetwork");
  if (!clock || !roads) return stop(1, name + ": no countdown or no road network");
  say(name + " started: countdown " + whole(countdown) + " s");

  // A new pilot for each level: it keeps a reference to this scene's road network and must not be
  // used beyond it.
  Pilot pilot(*roads);
  // Everyone the taxi may meet (the crowd, the level's pedestrians, the passengers), on or off
  // now: looked up once, as the scene holds them for the whole level.
  std::vector<engine::Ref<engine::Component>> people;
  // Switched-off colliders are gathered too, since people may be switched on later. Whether each
  // is active is asked again every frame, when the Sight is filled.
  for (auto* c : app_.engine().findComponents("Collider", false))
    if (c->object().tag == "Civilian") people.push_back(c->ref<engine::Component>());
  std::map<int, glm::vec3> lastCar;  // the traffic's places a frame ago
  // Compared by address with the current target. Setting it to null forces a new route on the next
  // free frame.
  const engine::SceneObject* plannedFor = nullptr;
  const engine::SceneObject* atPoint = nullptr;
  // -1 means that the recovery count has not been read yet, so the first reading only sets the
  // base and reports nothing.
  int hits = 0, recoveries = -1;
  bool wasHeld = true, droppedLast = false;
  const double started = app_.engine().time().time;
  auto now = [&] { return app_.engine().time().time - started; };
  std::string holding;
  double heldSeconds = 0.0, waitedSeconds = 0.0, driven = 0.0;
  glm::vec3 lastPos{0.f};
  // Keeps the stretch from the origin to the car's starting place out of the metres driven.
  bool seenPos = false;
  for (;;) {
    // The result panels are looked at before anything else in a pass, so a level that ends is
    // reported even if its time limit is reached in the same frame.
    if (showing(gm->completePanel)) {
      const auto* collision =
          engine::CarController::active()
              ? engine::CarController::active()->object().getComponent<game::PlayerCollision>()
              : nullptr;
      say(name + " completed: " + std::to_string(stars(*gm)) + " stars, " + whole(clock->timeLeft) +
          " s left, " + std::to_string(collision ? collision->failIndex : hits) + " hits (" +
          tenths(now()) + " s played, " + tenths(heldSeconds) + " of them held at the points, " +
          tenths(waitedSeconds) + " waiting at lights, zebras and traffic, " + whole(driven) +
          " m driven)");
      return 0;
    }
    if (showing(gm->failPanel)) {
      const engine::TextLabel* why = gm->failReasonTxt.live();
      const std::string reason = why && !why->text.empty() ? why->text : "no reason shown";
      say(name + " failed: " + reason);
      // The failure goes to both streams, and the status 1 ends the whole session, not just this
      // level.
      return stop(1, name + " failed: " + reason);
    }
    if (app_.engine().time().time - started > kLevelLimit)
      return stop(1, name + ": not finished after " + whole(kLevelLimit) + " s of game time");

    // Asked for anew on each pass. While no car is active the loop only steps the app.
    engine::CarController* car = engine::CarController::active();
    if (car) {
      auto* collision = car->object().getComponent<game::PlayerCollision>();
      auto* recovery = car->object().getComponent<engine::CarRecovery>();
      if (collision && collision->failIndex > hits) {
        hits = collision->failIndex;
        say(name + ": hit an obstacle (" + std::to_string(hits) + " so far)");
      }
      if (recovery) {
        if (recoveries >= 0 && recovery->recoveries() > recoveries) {
          say(name + ": car put back on the road");
          plannedFor = nullptr;  // from where it stands now
        }
        recoveries = recovery->recoveries();
      }
      const bool held = car->kinematic();
      const glm::vec3 at = car->transform().position();
      if (seenPos) driven += glm::length(glm::vec2(at.x - lastPos.x, at.z - lastPos.z));
      lastPos = at;
      seenPos = true;
      if (held) heldSeconds += app_.engine().time().deltaTime;
      // holding() still carries the pilot's answer from the previous frame here. Time counts as
      // waiting only when the pilot gave a reason and the car is below 1 km/h.
      if (!held && !pilot.holding().empty() && car->speedKmh() < 1.f)
        waitedSeconds += app_.engine().time().deltaTime;
      if (held) {
        // A point holds the taxi while its passengers get in or out.
        car->setDriverInput(0.f, 0.f, 0.f);
        // Remembered while held, because the message about the stop is written later, on the first
        // frame after the release.
        if (collision && collision->lastPoint()) atPoint = collision->lastPoint();
        // The last drop-off is reported during the hold, without waiting for a release;
        // droppedLast keeps it to a single line.
        if (gm->isComplete && !droppedLast && atPoint) {
          droppedLast = true;
          say(name + ": dropped off at " + tenths(now()) + " s");
        }
      } else {
        // The first free frame after a hold. wasHeld starts out true, but atPoint is null then, so
        // nothing is reported at the start of a level.
        if (wasHeld && atPoint) {
          say(name + (atPoint->tag == "Pick" ? ": passengers picked up" : ": dropped off") +
              " at " + tenths(now()) + " s");
          atPoint = nullptr;
          plannedFor = nullptr;
        }
        game::PickPoint* target = nullptr;
        if (engine::SceneObject* stage = gm->pickdrop.live())
          target = game::PickPoint::findOn(*stage);
        const glm::vec3 pos = car->transform().position();
        glm::vec3 fwd = car->transform().forward();
        fwd.y = 0.f;
        // A car pointing straight up or down has no level heading; the fallback avoids dividing by
        // a length near zero.
        fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(0.f, 0.f, 1.f);
        // Plans again when the target changes or the car is more than 8 m off its line. Otherwise
        // the route stays, and with it the pilot's progress along it.
        if (target && (&target->object() != plannedFor || pilot.offLine() > 8.f)) {
          pilot.follow(planRoute(*roads, pos, fwd, target->object().transform().position()));
          plannedFor = &target->object();
          if (!pilot.route().found)
            return stop(1, name + ": no way along the roads to " + target->object().path());
        }
        Sight sight;
        sight.position = pos;
        sight.forward = fwd;
        // From km/h to m/s: 36 km/h becomes 10 m/s. Negative when the car rolls backwards.
        sight.speed = car->forwardSpeedKmh() / 3.6f;
        sight.dt = static_cast<float>(app_.engine().time().deltaTime);
        if (auto* traffic = first<game::Traffic>(app_.engine(), "Traffic")) {
          for (int k = 0; k < traffic->activeCars(); ++k) {
            Sight::Mover m;
            m.position = traffic->carPosition(k);
            m.speed = traffic->carSpeed(k);
            const auto last = lastCar.find(k);
            if (last != lastCar.end()) {
              glm::vec3 d = m.position - last->second;
              d.y = 0.f;
              // The heading comes from the move since the last frame: from (10, 0, 5) to (10, 0,
              // 5.2) gives (0, 0, 1). Moves of a millimetre or less are skipped, as they say
              // little about direction.
              if (glm::length(d) > 1e-3f) m.forward = glm::normalize(d);
            }
            lastCar[k] = m.position;
            sight.cars.push_back(m);
          }
        }
        for (const auto& body : people)
          if (const engine::Component* c = body.live(); c && c->object().activeInHierarchy())
            sight.people.push_back(c->object().transform().position());
        if (auto* lights = first<game::TrafficLights>(app_.engine(), "TrafficLights"))
          sight.light = [lights](int crossing, int group) {
            // The numbers have to match those Sight promises: 0 green, 1 amber, 2 red. Reordering
            // the states of TrafficLights would change what the pilot sees.
            return static_cast<int>(lights->state(crossing, group));
          };
        // With no point to drive to, the car is held on the full brake and the pilot is not asked.
        const Controls c = target ? pilot.drive(sight) : Controls{0.f, 0.f, 1.f};
        // Logs only when the reason changes; a line for every frame would flood the log.
        if (pilot.holding() != holding) {
          holding = pilot.holding();
          // --log-level debug: why the car slows, for a level designer watching a drive.
          engine::logDebug("[autopilot] " + name + " at " + whole(now()) + " s: " +
                           (holding.empty() ? std::string("on its way") : "held by " + holding));
        }
        car->setDriverInput(c.throttle, c.steer, c.brake);
      }
      wasHeld = held;
    }
    // One step for each pass, after the pedals are set, so the car moves on the input worked out
    // from this frame's Sight.
    if (closed_ || app_.platform().quitRequested() || !app_.step()) {
      closed_ = true;
      return stop(1, name + ": the window was closed");
    }
  }
}

}  // namespace app::autopilot
