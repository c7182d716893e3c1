/*
 * Turns the saved steering and sound values into what the settings panel shows. At scene start
 * initializeSettingsPanel fills in absent keys, looks the mode up with steeringModeFor and passes
 * it to the caller's callback. Panel, saved state and audio all arrive as arguments, and nothing
 * is kept between calls.
 */
#include "game/core/SettingsPanel.h"

#include "engine/audio/Audio.h"
#include "engine/store/SavedState.h"
#include "game/core/SavedKeys.h"

namespace game {

// The result points at a namespace constant, so it stays valid for the whole run; a saved 0 or 4
// gives null.
const SteeringMode* steeringModeFor(int control) {
  for (const SteeringMode* m : {&kButtonsMode, &kWheelMode, &kTiltMode})
    if (m->control == control) return m;
  return nullptr;
}

void applySteeringMarks(const SettingsPanel& p, engine::SavedState& state, bool steering,
                        bool button, bool tilt, int index) {
  p.buttonradio->setActive(button);
  p.steeringradio->setActive(steering);
  p.tiltradio->setActive(tilt);
  saved::control.set(state, index);
  const engine::Ref<engine::Image>* chosen = steering ? &p.steeringimg
                                             : button ? &p.buttonimg
                                             : tilt   ? &p.tiltimg
                                                      : nullptr;
  if (!chosen) return;
  (*chosen)->color = p.selectedclr;
  // Compares the addresses of the panel's fields, not the pictures they name, which is why
  // `chosen` points into the panel.
  for (const engine::Ref<engine::Image>* img : {&p.steeringimg, &p.buttonimg, &p.tiltimg})
    if (img != chosen) (*img)->color = p.disselectedclr;
}

void initializeSettingsPanel(const SettingsPanel& p, engine::SavedState& state,
                             const std::function<void(const SteeringMode&)>& choose) {
  // An absent key reads 0, which is no steering mode and would show sound as off, so both first
  // values must be written before the reads below.
  saved::control.giveFirstValue(state);
  saved::sound.giveFirstValue(state);
  if (const SteeringMode* m = steeringModeFor(saved::control.get(state))) choose(*m);
  switch (saved::sound.get(state)) {
    case 0:
      p.soundoff->setActive(false);
      p.soundon->setActive(true);
      break;
    case 1:
      p.soundoff->setActive(true);
      p.soundon->setActive(false);
      break;
    default:
      break;  // a value the panel never writes: the switch stays as the scene has it
  }
}

void showSoundSwitch(const SettingsPanel& p, engine::AudioSystem& audio, bool on) {
  if (on) {
    p.soundon->setActive(false);
    p.soundoff->setActive(true);
  } else {
    p.soundon->setActive(true);
    p.soundoff->setActive(false);
  }
  audio.setPaused(!on);
}

}  // namespace game
