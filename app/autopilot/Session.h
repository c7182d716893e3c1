// Session: `taxi --autopilot`, the game played from launch by a careful player who never tires.
//
// It waits through the splash, claims the day's gift on the calendar when one is offered (or
// closes it), goes from the main panel to the garage, pages to the chosen car and selects it,
// opens the level selection and starts the first level; in the level it drives with the Pilot
// (Pilot.h) from stage to stage of the chain of points, and on the complete panel presses Next.
// After the last level's Next (the promotion panel) it goes Home and starts again from the first
// level, until it has played as many levels as it was asked. Every button is pressed through the
// UI, as the automation driver presses one (a click on an active, interactable button), and the
// car is driven by its gas, brake and steering inputs only.
//
// One line on standard output for each event: a level started (with its countdown), passengers
// picked up, dropped off, an obstacle hit, the car put back on the road, a level completed (stars,
// seconds left, hits) or failed (the fail panel's reason). The status: 0 when every level it
// played was completed, 1 at the first failed level (or one it could not finish), 2 for a car
// that is locked or not in the garage.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace app {

class App;
class Driver;

namespace autopilot {

class Session {
 public:
  Session(App& app, std::ostream& out, std::ostream& err);
  ~Session();

  int run();

 private:
  struct Level;
  // Frames for `seconds` of game time; false once the window is closed.
  bool frames(double seconds);
  // Frames until `done` holds, at most `limit` seconds of game time.
  template <typename F>
  bool until(F done, double limit);
  bool press(const std::string& operation, const std::string& arg = "");
  int toMenu();
  int closeCalendar();
  int toGarageAndLevel(int level);
  int playLevel(int level);
  void say(const std::string& line);
  int stop(int status, const std::string& why);

  App& app_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<Driver> driver_;
  bool closed_ = false;  // the window was closed
};

}  // namespace autopilot
}  // namespace app
