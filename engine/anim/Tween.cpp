/*
 * Runs a tween as a function of the time since its restart. restart() reads what it needs from the
 * object and shows the start value; advance() then adds each frame's time and hands the total to
 * applyAt(), which works out the loop, direction and easing and passes one progress number to
 * set(). Only set() writes to the object. Because each value is computed afresh from the stored
 * start and end, frame steps do not add up errors in the object.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/Errors.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

namespace engine {

TAXI_DESCRIBE(Tween) {
  d.enumField("property", &Tween::property,
              {{"position", TweenProperty::position},
               {"rotation", TweenProperty::rotation},
               {"scale", TweenProperty::scale},
               {"color", TweenProperty::color},
               {"alpha", TweenProperty::alpha},
               {"slide", TweenProperty::slide},
               {"fill", TweenProperty::fill}});
  d.field("from", &Tween::from);
  d.field("to", &Tween::to);
  d.field("fromColor", &Tween::fromColor);
  d.field("toColor", &Tween::toColor);
  d.field("fromAlpha", &Tween::fromAlpha);
  d.field("toAlpha", &Tween::toAlpha);
  d.field("fromFill", &Tween::fromFill);
  d.field("toFill", &Tween::toFill);
  d.field("fromCurrent", &Tween::fromCurrent);
  d.field("duration", &Tween::duration);
  d.field("delay", &Tween::delay);
  d.enumField("ease", &Tween::ease, easeNames());
  d.field("loops", &Tween::loops);
  d.field("pingPong", &Tween::pingPong);
  d.field("playOnEnable", &Tween::playOnEnable);
  d.field("realTime", &Tween::realTime);
  d.op("restart", &Tween::restart);
  d.op("play", &Tween::play);
  d.op("pause", &Tween::pause);
}

void Tween::onEnable() {
  AnimatedComponent::onEnable();
  if (playOnEnable) restart();
}

// capture() must read the object before applyAt() writes to it, or fromCurrent would pick up the
// tween's own start value.
void Tween::restart() {
  capture();
  begun_ = playing_ = true;
  complete_ = false;
  elapsed_ = 0.f;
  applyAt(0.f);  // the start value shows at once, also while a delay runs
}

void Tween::play() {
  if (!begun_) {
    restart();
    return;
  }
  if (!complete_) playing_ = true;
}

void Tween::pause() { playing_ = false; }

void Tween::advance(const Time& time) {
  const float dt = static_cast<float>(realTime ? time.unscaledDeltaTime : time.deltaTime);
  if (!playing_ || dt <= 0.f) return;
  elapsed_ += dt;
  applyAt(elapsed_);
  // applyAt() sets complete_ and clears playing_ together, so the next frame stops at the check
  // above and the callbacks run once per play-through.
  if (complete_)
    for (auto& fn : onComplete) guard(fn);
}

// Where the tween is `seconds` after a restart: held at the start during the delay, then each
// loop a pass from start to end (backwards on the odd ones when ping-ponging), and held at the
// last pass's end once the loops are done.
void Tween::applyAt(float seconds) {
  const float t = seconds - delay;
  if (t <= 0.f) {
    set(0.f);
    return;
  }
  const int total = loops == 0 ? 1 : loops;  // 0 reads as "once"
  const float pass = duration > 0.f ? t / duration : INFINITY;
  if (total > 0 && pass >= float(total)) {
    // An even number of ping-pong passes ends where it began: 2 loops finish at 0, 3 at 1.
    const bool backwards = pingPong && total % 2 == 0;
    set(backwards ? 0.f : 1.f);
    playing_ = false;
    complete_ = true;
    return;
  }
  const float index = std::floor(pass);
  // With 2 s loops, 5 s past the delay is pass 2.5: index 2, u 0.5. Index 2 is even, so ping-pong
  // runs it forwards.
  float u = pass - index;
  if (pingPong && static_cast<long long>(index) % 2 == 1) u = 1.f - u;
  set(engine::ease(ease, u));
}

void Tween::capture() {
  // Kept apart from captured_ because a slide needs its resting offsets even without fromCurrent.
  // They are read once, as a later restart may find the widget displaced; without a UIRect,
  // placed_ stays false and set() moves nothing.
  if (property == TweenProperty::slide && !placed_) {
    if (auto* r = object().getComponent<UIRect>()) {
      placed_ = true;
      restMin_ = r->offsetMin;
      restMax_ = r->offsetMax;
    }
  }
  // Read only once: on a second restart the object may already stand at the end value.
  if (!fromCurrent || captured_) return;
  captured_ = true;
  Transform& x = transform();
  switch (property) {
    case TweenProperty::position:
      from = x.localPosition();
      break;
    case TweenProperty::rotation:
      from = Transform::toEuler(x.localRotation());
      break;
    case TweenProperty::scale:
      from = x.localScale();
      break;
    case TweenProperty::color:
    case TweenProperty::alpha:
      // When the object has both widgets, the start colour is the Image's.
      if (auto* img = object().getComponent<Image>()) {
        fromColor = img->color;
      } else if (auto* label = object().getComponent<TextLabel>()) {
        fromColor = label->color;
      }
      fromAlpha = fromColor.a;
      break;
    case TweenProperty::slide:
      from = glm::vec3(0.f);  // where the scene put it
      break;
    case TweenProperty::fill:
      if (auto* img = object().getComponent<Image>()) fromFill = img->fillAmount;
      break;
  }
}

void Tween::set(float u) {
  // Written so that u = 0 and u = 1 give the start and end values exactly.
  auto mixf = [u](float a, float b) { return a * (1.f - u) + b * u; };
  auto mix3 = [u](const glm::vec3& a, const glm::vec3& b) { return a * (1.f - u) + b * u; };
  Transform& x = transform();
  switch (property) {
    case TweenProperty::position:
      x.setLocalPosition(mix3(from, to));
      return;
    case TweenProperty::rotation:
      // The angles are mixed before conversion, so 0 to 360 makes a full turn; as quaternions the
      // two ends would be the same orientation.
      x.setLocalRotation(Transform::fromEuler(mix3(from, to)));
      return;
    case TweenProperty::scale:
      x.setLocalScale(mix3(from, to));
      return;
    case TweenProperty::slide:
      if (auto* r = object().getComponent<UIRect>(); r && placed_) {
        const glm::vec2 by = glm::vec2(mix3(from, to));
        // Both offsets move by the same amount from rest, so the widget keeps its size.
        r->offsetMin = restMin_ + by;
        r->offsetMax = restMax_ + by;
      }
      return;
    case TweenProperty::fill:
      if (auto* img = object().getComponent<Image>())
        img->fillAmount = std::clamp(mixf(fromFill, toFill), 0.f, 1.f);
      return;
    case TweenProperty::color:
    case TweenProperty::alpha:
      break;
  }
  // Overshooting curves (outBack) may leave 0..1 on the way; a colour cannot.
  auto part = [&](float a, float b) { return std::clamp(mixf(a, b), 0.f, 1.f); };
  auto paint = [&](Color& c) {
    if (property == TweenProperty::alpha) {
      c.a = part(fromAlpha, toAlpha);
    } else {
      c = Color{part(fromColor.r, toColor.r), part(fromColor.g, toColor.g),
                part(fromColor.b, toColor.b), part(fromColor.a, toColor.a)};
    }
  };
  if (auto* img = object().getComponent<Image>()) paint(img->color);
  if (auto* label = object().getComponent<TextLabel>()) paint(label->color);
}

}  // namespace engine
