// soundManager: the long-lived holder of the game's shared sounds (click, the two passenger calls,
// the music). Reached through `instance`; the first copy wins, later copies remove themselves.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Script.h"

namespace game {

class soundManager : public engine::Script {
  TAXI_COMPONENT(soundManager)

 public:
  static engine::Ref<soundManager> instance;

  engine::Ref<engine::AudioSource> btnclick;
  engine::Ref<engine::AudioSource> maleAudio;
  engine::Ref<engine::AudioSource> femaleAudio;
  engine::Ref<engine::AudioSource> bgSound;

  void onCreate() override;

  void onClickButton();
  void maleTaxiAudio();
  void femaleTaxiAudio();
  void bgSoundVolume(float vol);
};

}  // namespace game
