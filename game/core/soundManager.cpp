#include "game/core/soundManager.h"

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
  guard([&] { claimSingleton(instance); });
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
