// SettingsPanel: the sound and steering settings panel that both scene controllers carry (the
// menu's MainMenu and the level's GameManager), with the same field names in both scenes.
//
// A controller inherits the panel's scene references from SettingsPanel, lists them in its
// descriptor with describeSettingsPanel(d), and keeps its own operations (buttonControl,
// setControl, soundOn, ...), since the two scenes differ in when the click plays and what opening
// the panel does. What is the same in both lives here once: the steering-mode table, the body of
// setControl, the body of initializeSettings and what the sound switch shows.
//
// Everything here throws engine::ScriptError (a missing reference, mostly) and leaves the
// catching to the controller's guarded operation, so the steps done before a failure stay done.
#pragma once

#include <functional>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/core/Type.h"
#include "engine/ui/Widgets.h"
#include "engine/vehicle/VehicleSettings.h"

namespace engine {
class AudioSystem;
class SavedState;
}  // namespace engine

namespace game {

struct SettingsPanel {
  engine::Ref<engine::SceneObject> settingPanel;
  engine::Ref<engine::SceneObject> soundon;        // switches sound on; visible while sound is off
  engine::Ref<engine::SceneObject> soundoff;       // switches sound off; visible while sound is on
  engine::Ref<engine::SceneObject> buttonradio;    // selected mark of the on-screen buttons
  engine::Ref<engine::SceneObject> steeringradio;  // selected mark of the steering wheel
  engine::Ref<engine::SceneObject> tiltradio;      // selected mark of tilt
  engine::Ref<engine::Image> buttonimg;
  engine::Ref<engine::Image> steeringimg;
  engine::Ref<engine::Image> tiltimg;
  engine::Color selectedclr;     // tint of the chosen mode's picture
  engine::Color disselectedclr;  // tint of the two others
};

// Lists the panel's fields under their scene names in controller C's descriptor.
template <class C>
void describeSettingsPanel(engine::Describer<C>& d) {
  using Object = engine::Ref<engine::SceneObject>;
  using Picture = engine::Ref<engine::Image>;
  // Spelled out: the members belong to the base, so C's member type cannot be deduced.
  d.template field<Object>("settingPanel", &C::settingPanel);
  d.template field<Object>("soundon", &C::soundon);
  d.template field<Object>("soundoff", &C::soundoff);
  d.template field<Object>("buttonradio", &C::buttonradio);
  d.template field<Object>("steeringradio", &C::steeringradio);
  d.template field<Object>("tiltradio", &C::tiltradio);
  d.template field<Picture>("buttonimg", &C::buttonimg);
  d.template field<Picture>("steeringimg", &C::steeringimg);
  d.template field<Picture>("tiltimg", &C::tiltimg);
  d.template field<engine::Color>("selectedclr", &C::selectedclr);
  d.template field<engine::Color>("disselectedclr", &C::disselectedclr);
  // The operations are each controller's own (the click order differs), under the same names.
  d.op("initializeSettings", &C::initializeSettings);
  d.op("openSettingPanel", &C::openSettingPanel);
  d.op("closeSettingPanel", &C::closeSettingPanel);
  d.op("soundOn", &C::soundOn);
  d.op("soundOff", &C::soundOff);
  d.op("buttonControl", &C::buttonControl);
  d.op("steerinControl", &C::steerinControl);
  d.op("tiltControl", &C::tiltControl);
  // setControl takes four arguments: no button can call it, so it is not listed.
}

// One steering choice: the saved "control", the marks setControl shows, and the driving
// package's mode. The numbers cross: "control" 3 (tilt) is package mode 1, and "control" 2
// (steering wheel) is package mode 2.
struct SteeringMode {
  int control;
  bool steering, button, tilt;  // setControl's flags, in its argument order
  int packageMode;
};

inline constexpr SteeringMode kButtonsMode{1, false, true, false, engine::VehicleSettings::buttons};
inline constexpr SteeringMode kWheelMode{2, true, false, false, engine::VehicleSettings::wheel};
inline constexpr SteeringMode kTiltMode{3, false, false, true, engine::VehicleSettings::tilt};

// The choice saved as "control"; null for any other value, which changes nothing.
const SteeringMode* steeringModeFor(int control);

// setControl's body: the three marks, then "control" = index, then the tints by the first flag
// that is true in the order steering, button, tilt (none: no tint changes). The key is written
// before the tints so that a missing picture does not undo the choice.
void applySteeringMarks(const SettingsPanel& panel, engine::SavedState& state, bool steering,
                        bool button, bool tilt, int index);

// initializeSettings' body: first values for "control" and "sound", then the saved steering
// choice handed to `choose` (the controller's buttonControl / steerinControl / tiltControl with
// no click), then the sound switch for a saved 0 or 1. The audio pause is not touched.
void initializeSettingsPanel(const SettingsPanel& panel, engine::SavedState& state,
                             const std::function<void(const SteeringMode&)>& choose);

// What switching sound on or off shows after the key is written and the click has had its
// chance: the two switch buttons, then the global audio pause.
void showSoundSwitch(const SettingsPanel& panel, engine::AudioSystem& audio, bool on);

}  // namespace game
