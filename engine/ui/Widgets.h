// UI widgets as data: texts, images and buttons. What they show is drawn by the renderer; what a
// button does is bound in the scene file to a script operation by name, with one optional
// argument.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Object.h"
#include "engine/core/Type.h"

namespace engine {

enum class TextAlign { left, center, right };

class TextLabel : public Component {
  TAXI_COMPONENT(TextLabel)

 public:
  std::string text;
  float size = 24.f;
  Color color{1.f, 1.f, 1.f, 1.f};
  TextAlign alignment = TextAlign::center;
  bool wrap = false;
  void describe(nlohmann::json& out) const override;
};

class Image : public Component {
  TAXI_COMPONENT(Image)

 public:
  Color color{1.f, 1.f, 1.f, 1.f};
  std::string texture;  // file under assets/, empty for a plain colour
  // How much of the rectangle is drawn, from its left edge: 1 the whole, 0 nothing. A progress
  // bar is an Image whose fill a Tween runs from 0 to 1; the texture is cut, not squeezed.
  float fillAmount = 1.f;
  void describe(nlohmann::json& out) const override;
};

class UISystem;

class Button : public Component {
  TAXI_COMPONENT(Button)

 public:
  bool interactable = true;
  Ref<SceneObject> target;  // the object whose script receives the click
  std::string call;         // "Class.operation"
  JsonValue arg;            // null, or the one argument

  // Looks: the renderer tints the button's Image with the one that applies now (see tint()).
  Color normalColor{1.f, 1.f, 1.f, 1.f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // True while a pointer that went down on this button is still down and inside it. On-screen
  // pedals and steering buttons read this every frame; menus only care about click().
  bool held() const;
  // disabledColor when not interactable, pressedColor while held, normalColor otherwise.
  Color tint() const;

  // What a player's click does: nothing unless the button is active and interactable.
  // Returns false when the click did nothing.
  bool click();
  // Extra work run after the bound operation (code-side listeners).
  std::vector<std::function<void()>> listeners;

  std::string className() const;
  std::string operationName() const;
  void describe(nlohmann::json& out) const override;

 private:
  friend class UISystem;
  int holds_ = 0;  // pointers holding it inside, counted by the UISystem each frame
};

}  // namespace engine
