// The sound and steering settings that the main menu and the level scene both hold: the marks
// MainMenu and GameManager switch (sound on and off, the radio mark of each steering mode and its
// picture) and the script fields that name them, relative to the object carrying the script.
#pragma once

#include "engine/core/Color.h"
#include "tests/game/GameWorld.h"

namespace gametest {

inline const char* const kSettingsMarks[] = {"SoundOn", "SoundOff", "ButtonRadio", "SteeringRadio",
                                             "TiltRadio"};
inline const char* const kSettingsPictures[] = {"ButtonImg", "SteeringImg", "TiltImg"};

// The fields, with the colours the pictures take when their mode is chosen and when not.
inline json settingsFields(engine::Color selected, engine::Color disselected) {
  return {
      {"soundon", "./SoundOn"},
      {"soundoff", "./SoundOff"},
      {"buttonradio", "./ButtonRadio"},
      {"steeringradio", "./SteeringRadio"},
      {"tiltradio", "./TiltRadio"},
      {"buttonimg", "./ButtonImg"},
      {"steeringimg", "./SteeringImg"},
      {"tiltimg", "./TiltImg"},
      {"selectedclr", {selected.r, selected.g, selected.b, selected.a}},
      {"disselectedclr", {disselected.r, disselected.g, disselected.b, disselected.a}},
  };
}

}  // namespace gametest
