/*
 * Draws the running video from the ads object's state and turns a click on the close button, or
 * Escape, into a request to close it. The start and end callbacks switch input handling on and
 * off, while painting asks the ads object directly each time. Input and painting get the button
 * from the same function, so the drawn and clickable places agree as long as both receive the same
 * screen size.
 */
#include "app/VideoOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input/Input.h"
#include "game/ads/Ads_Manager.h"
#include "game/ads/VideoCondition.h"

namespace app {

void VideoOverlay::videoStarted(const sdk::ads::ShowingVideo&) {
  showing_ = true;
  // Forgets a press left over from an earlier video, so its release cannot close this one.
  pressed_ = false;
}

void VideoOverlay::videoEnded(sdk::ads::AdSource, bool) { showing_ = false; }

engine::Rect VideoOverlay::closeButton(glm::vec2 screen) {
  // Eight percent of the height, but at least 48, a floor that applies below a height of 600. At
  // 1280x720 the side is 57.6 and the margin 23.04, so the button spans x from 1199.36 to 1256.96.
  const float side = std::max(48.f, screen.y * 0.08f);
  const float margin = side * 0.4f;
  return {{screen.x - margin - side, margin}, {screen.x - margin, margin + side}};
}

void VideoOverlay::input() {
  if (!showing_ || !ads_.showing()) return;
  engine::Input& in = engine_.input();
  const engine::Rect close = closeButton(in.screenSize);
  bool clicked = false;
  for (const auto& p : in.pointers()) {
    // A click must both begin and end on the button. Sliding off before letting go cancels it, and
    // a press begun elsewhere does not count.
    if (p.pressedThisFrame && close.contains(p.position)) pressed_ = true;
    if (p.releasedThisFrame && pressed_) {
      clicked = close.contains(p.position);
      pressed_ = false;
    }
  }
  if (in.keyPressed("Escape")) clicked = true;
  // Runs on each frame of the video, clicked or not, and only after the loop has read the
  // pointers.
  in.clearPointers();
  if (clicked) ads_.closeShowing();
}

void VideoOverlay::paint(ImDrawList& list, glm::vec2 screen, const engine::UiPainter& fonts) const {
  const auto video = ads_.showing();
  if (!video) return;
  const float t = static_cast<float>(video->elapsedSeconds);
  // The "video": slow diagonal bands in night-city colours and a yellow sweep crossing them.
  list.AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, screen.y), IM_COL32(16, 20, 34, 255));
  // At height 720 a band is 120 wide and they sit 240 apart, with the background showing between
  // them. The offset moves 60 a second and wraps after 4 seconds.
  const float band = screen.y / 6.f;
  for (int i = -2; i < 10; ++i) {
    const float x = std::fmod(t * 60.f, band * 2.f) + i * band * 2.f - screen.y;
    const ImU32 c = i % 2 ? IM_COL32(34, 52, 92, 255) : IM_COL32(24, 36, 66, 255);
    list.AddQuadFilled(ImVec2(x, screen.y), ImVec2(x + band, screen.y),
                       ImVec2(x + band + screen.y, 0), ImVec2(x + screen.y, 0), c);
  }
  // One crossing takes 2.5 seconds, from 200 left of the screen to 200 beyond its right edge. At
  // width 1280 and 1.25 seconds it is at 0.5 * 1680 - 200 = 640, the middle.
  const float sweep = std::fmod(t / 2.5f, 1.f) * (screen.x + 400.f) - 200.f;
  list.AddCircleFilled(ImVec2(sweep, screen.y * 0.62f), screen.y * 0.09f,
                       IM_COL32(245, 197, 24, 255), 48);
  list.AddRectFilled(ImVec2(sweep - screen.y * 0.2f, screen.y * 0.6f),
                     ImVec2(sweep + screen.y * 0.2f, screen.y * 0.7f), IM_COL32(245, 197, 24, 255),
                     8.f);

  std::string reward;
  engine::guard([&] {
    reward = game::videoConditionReward(game::Ads_Manager::Instance->videoCondition.load());
  });
  // Falls back to the reward type the video carries, then to a generic phrase, so the sentence
  // below always has an ending.
  if (reward.empty()) reward = video->reward.type.empty() ? "a reward" : video->reward.type;
  // Rounds up, so 0.2 seconds left still reads 1 and the earned text waits until nothing remains.
  const int left = static_cast<int>(std::ceil(video->remainingSeconds()));
  const std::string lines[] = {
      "Rewarded video", "Watch to the end for " + reward,
      left > 0 ? "Reward in " + std::to_string(left) + " s" : std::string("Reward earned")};
  const float sizes[] = {screen.y * 0.07f, screen.y * 0.045f, screen.y * 0.05f};
  float y = screen.y * 0.18f;
  for (int i = 0; i < 3; ++i) {
    ImFont* f = fonts.font(sizes[i]);
    if (!f) return;
    // The huge width limit and zero wrap width keep the text on one line, and the measured width
    // is used to centre it.
    const ImVec2 size = f->CalcTextSizeA(sizes[i], 1e9f, 0.f, lines[i].c_str());
    list.AddText(f, sizes[i], ImVec2((screen.x - size.x) / 2, y), IM_COL32(255, 255, 255, 255),
                 lines[i].c_str());
    y += size.y * 1.4f;
  }
  // The close button: a round button with a cross.
  const engine::Rect close = closeButton(screen);
  const glm::vec2 c = close.center();
  // The circle fits inside the square that input tests, so the square's corners are clickable too.
  const float r = close.size().x / 2;
  list.AddCircleFilled(ImVec2(c.x, c.y), r, IM_COL32(0, 0, 0, 170), 32);
  list.AddCircle(ImVec2(c.x, c.y), r, IM_COL32(255, 255, 255, 220), 32, 2.f);
  const float k = r * 0.4f;
  list.AddLine(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), IM_COL32(255, 255, 255, 255),
               3.f);
  list.AddLine(ImVec2(c.x - k, c.y + k), ImVec2(c.x + k, c.y - k), IM_COL32(255, 255, 255, 255),
               3.f);
}

}  // namespace app
