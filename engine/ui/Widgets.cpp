/*
 * Gives the widgets their scene-file fields and carries out a button's click. A click splits the
 * bound call into class and operation, finds the operation in the type registry and the component
 * on the target, converts the JSON argument, then invokes it. A binding that cannot be resolved,
 * an argument that does not fit and a standard exception from the operation each end as a logged
 * error, and the listeners still run.
 */
#include "engine/ui/Widgets.h"

#include <nlohmann/json.hpp>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Script.h"

namespace engine {

TAXI_DESCRIBE(TextLabel) {
  d.field("text", &TextLabel::text);
  d.field("size", &TextLabel::size);
  d.field("color", &TextLabel::color);
  d.enumField(
      "alignment", &TextLabel::alignment,
      {{"left", TextAlign::left}, {"center", TextAlign::center}, {"right", TextAlign::right}});
  d.field("wrap", &TextLabel::wrap);
}

void TextLabel::describe(nlohmann::json& out) const {
  out["text"] = text;
  out["color"] = FieldTraits<Color>::read(color);
}

TAXI_DESCRIBE(Image) {
  d.field("color", &Image::color);
  d.field("texture", &Image::texture);
  d.field("fillAmount", &Image::fillAmount);
}

void Image::describe(nlohmann::json& out) const { out["color"] = FieldTraits<Color>::read(color); }

TAXI_DESCRIBE(Button) {
  d.field("interactable", &Button::interactable);
  d.field("target", &Button::target);
  d.field("call", &Button::call);
  // The argument is any one JSON value; the loader checks it against the bound operation.
  FieldInfo arg;
  arg.name = "arg";
  arg.kind = "argument";
  // Null passes too, and means no argument; only objects and arrays are refused at this point.
  arg.validate = [](const nlohmann::json& v) -> std::optional<std::string> {
    if (v.is_object() || v.is_array()) return std::string("expected one int, number, bool or text");
    return std::nullopt;
  };
  arg.load = [](Component& c, const nlohmann::json& v, FieldContext&) {
    static_cast<Button&>(c).arg = v;
  };
  arg.read = [](const Component* c) { return static_cast<const Button*>(c)->arg.get(); };
  d.custom(std::move(arg));
  d.field("normalColor", &Button::normalColor);
  d.field("pressedColor", &Button::pressedColor);
  d.field("disabledColor", &Button::disabledColor);
}

// The count alone is not enough: checking the other two here makes a button disabled mid-press
// read as released at once.
bool Button::held() const { return holds_ > 0 && interactable && activeAndEnabled(); }

Color Button::tint() const {
  if (!interactable) return disabledColor;
  return held() ? pressedColor : normalColor;
}

std::string Button::className() const { return call.substr(0, call.find('.')); }

// Splits at the first dot: "Shop.buy" gives class "Shop" and operation "buy". Without a dot the
// whole text is the class and this is empty.
std::string Button::operationName() const {
  const auto dot = call.find('.');
  return dot == std::string::npos ? std::string() : call.substr(dot + 1);
}

bool Button::click() {
  if (!activeAndEnabled() || !interactable) return false;
  auto& e = object().engine();
  if (!call.empty()) {
    const TypeInfo* t = types().find(className());
    const OpInfo* op = t ? t->op(operationName()) : nullptr;
    // The target may have been destroyed since the scene loaded, so it is checked on each click.
    Component* c = target.alive() ? target->findComponent(className()) : nullptr;
    if (!op || !c) {
      e.logError("[ui] button '" + object().path() + "': no live " + call + " to call");
    } else {
      OpArg a;
      if (auto err = OpArg::fromJson(arg.get(), op->arg, a)) {
        e.logError("[ui] button '" + object().path() + "': " + *err);
      } else {
        try {
          op->invoke(*c, a);
        } catch (const std::exception& ex) {
          e.logError("[script] " + call + " from button '" + object().path() + "': " + ex.what());
        }
      }
    }
  }
  // Reached even when the bound call failed or is empty, so a true result means the click was
  // accepted, not that the operation succeeded.
  for (auto& l : listeners) guard(l);
  return true;
}

void Button::describe(nlohmann::json& out) const { out["interactable"] = interactable; }

}  // namespace engine
