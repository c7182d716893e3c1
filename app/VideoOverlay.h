// VideoOverlay: the full-screen rewarded video of the local ad stand-ins, in the window.
//
// While a video shows it covers the game: a generated "video" (moving bands and a taxi-yellow
// sweep), the reward it earns, a countdown, and a close button at the top right. Closing before
// the end earns nothing (the stand-in decides that). It takes every pointer of those frames, so
// nothing under it is pressed. Headless runs have no overlay: the driver's ad-finish / ad-close
// stand in for the player.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Layout.h"
#include "sdk/ads/LocalAds.h"

namespace app {

class VideoOverlay final : public sdk::ads::VideoPresenter, public engine::EngineModule {
 public:
  VideoOverlay(engine::Engine& engine, sdk::ads::LocalAds& ads) : engine_(engine), ads_(ads) {}

  void videoStarted(const sdk::ads::ShowingVideo& video) override;
  void videoEnded(sdk::ads::AdSource source, bool completed) override;

  void input() override;  // the close button; the pointers go no further
  void paint(ImDrawList& list, glm::vec2 screen, const engine::UiPainter& fonts) const;

  // Where the close button sits in a window of this size.
  static engine::Rect closeButton(glm::vec2 screen);

 private:
  engine::Engine& engine_;
  sdk::ads::LocalAds& ads_;
  bool showing_ = false;
  bool pressed_ = false;
};

}  // namespace app
