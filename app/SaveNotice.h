// SaveNotice: the one notice a run gives when the player's progress is not being saved.
//
// Whatever the scene, the first frame at which the saved state has a reason not to save (it
// could not be opened, or a write failed: a full disk) puts up a small banner, "Progress cannot
// be saved: " and the reason, for kSeconds of the run's time or until the player taps it. It is
// given once a run: a later failure, or another reason, adds nothing. The game plays on. The
// window draws it over everything (paint); headless runs and the automation driver read it.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/render/UiPainter.h"
#include "engine/ui/Layout.h"

namespace app {

class SaveNotice {
 public:
  static constexpr double kSeconds = 6.0;
  static constexpr const char* kPrefix = "Progress cannot be saved: ";

  // Once a frame, with why progress is not being saved now ("" while it is) and the frame's time.
  void update(const std::string& unsavedReason, double dt);
  // A tap on the banner while it shows: it goes.
  void input(glm::vec2 screen, bool tapped, glm::vec2 at);
  // The notice given this run, "" until then; kept after it has gone.
  const std::string& given() const { return text_; }
  bool showing() const { return left_ > 0; }

  void paint(ImDrawList& list, glm::vec2 screen, const engine::UiPainter& fonts) const;
  static engine::Rect banner(glm::vec2 screen);

 private:
  std::string text_;
  double left_ = 0;
};

}  // namespace app
