#include "game/core/soundManager.h"

#include "engine/audio/Audio.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "game/core/SavedKeys.h"

namespace game {

using engine::guard;

engine::Ref<soundManager> soundManager::instance;

TAXI_DESCRIBE(soundManager) {
  d.staticField("instance", &soundManager::instance);
  d.field("btnclick", &soundManager::btnclick);
  d.field("maleAudio", &soundManager::maleAudio);
  d.field("femaleAudio", &soundManager::femaleAudio);
  d.field("bgSound", &soundManager::bgSound);
  d.op("onClickButton", &soundManager::onClickButton);
  d.op("maleTaxiAudio", &soundManager::maleTaxiAudio);
  d.op("femaleTaxiAudio", &soundManager::femaleTaxiAudio);
  d.op("bgSoundVolume", &soundManager::bgSoundVolume);
}

void soundManager::onCreate() {
  guard([&] {
    if (!claimSingleton(instance)) return;
    // Sound switched off in an earlier run stays off from the first frame: the music would
    // otherwise play until the player next touched the switch or the focus changed.
    auto& e = object().engine();
    if (saved::sound.exists(e.savedState()) && saved::sound.get(e.savedState()) == 0)
      e.audio().setPaused(true);
  });
}

void soundManager::onClickButton() {
  guard([&] {
    if (saved::sound.get(object().engine().savedState()) == 1) btnclick->play();
  });
}

// The passenger calls ignore "sound": switching sound off pauses all audio globally instead.
void soundManager::maleTaxiAudio() {
  guard([&] { maleAudio->play(); });
}

void soundManager::femaleTaxiAudio() {
  guard([&] { femaleAudio->play(); });
}

void soundManager::bgSoundVolume(float vol) {
  guard([&] { bgSound->setVolume(vol); });
}

}  // namespace game
