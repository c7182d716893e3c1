/*
 * Raises a banner at the first failure reason, counts it down and draws it. text_ doubles as the
 * once-a-run latch: once set it is never cleared, so when left_ reaches 0, by time or by a tap,
 * nothing raises the banner again.
 */
#include "app/SaveNotice.h"

#include <algorithm>

namespace app {

void SaveNotice::update(const std::string& unsavedReason, double dt) {
  if (text_.empty()) {
    if (unsavedReason.empty()) return;
    text_ = kPrefix + unsavedReason;
    left_ = kSeconds;  // this frame counts from the next one on
    return;
  }
  left_ = std::max(0.0, left_ - dt);
}

// Shared by input and paint, so the area that takes the tap is the one drawn. A 1280x720 screen
// gives a banner 705.6 wide and 50.4 high.
engine::Rect SaveNotice::banner(glm::vec2 screen) {
  const float height = std::max(36.f, screen.y * 0.07f);
  const float width = std::min(screen.x * 0.9f, height * 14.f);
  const float top = screen.y * 0.03f;
  return {{(screen.x - width) / 2, top}, {(screen.x + width) / 2, top + height}};
}

void SaveNotice::input(glm::vec2 screen, bool tapped, glm::vec2 at) {
  if (showing() && tapped && banner(screen).contains(at)) left_ = 0;
}

void SaveNotice::paint(ImDrawList& list, glm::vec2 screen, const engine::UiPainter& fonts) const {
  if (!showing()) return;
  const engine::Rect r = banner(screen);
  list.AddRectFilled(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), IM_COL32(20, 20, 24, 225),
                     8.f);
  list.AddRect(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), IM_COL32(245, 197, 24, 255), 8.f,
               0, 2.f);
  const float size = r.size().y * 0.45f;
  ImFont* font = fonts.font(size);
  // Without a font the empty box is still drawn.
  if (!font) return;
  const ImVec2 text = font->CalcTextSizeA(size, 1e9f, 0.f, text_.c_str());
  list.AddText(font, size, ImVec2(r.center().x - text.x / 2, r.center().y - text.y / 2),
               IM_COL32(255, 255, 255, 255), text_.c_str());
}

}  // namespace app
