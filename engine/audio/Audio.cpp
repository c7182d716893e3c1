/*
 * Keeps the playing state and play count of each source and passes its requests to the backend. A
 * source joins the system's list in onCreate() and leaves it in its destructor. Without an audio
 * system it still counts and tracks its state, but reaches no backend.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

namespace engine {

void AudioSystem::setPaused(bool paused) {
  paused_ = paused;
  backend_->setPaused(paused);
}

TAXI_DESCRIBE(AudioSource) {
  d.field("clip", &AudioSource::clip);
  d.field("volume", &AudioSource::volume);
  d.field("pitch", &AudioSource::pitch);
  d.field("loop", &AudioSource::loop);
  d.field("playOnCreate", &AudioSource::playOnCreate);
  d.op("play", &AudioSource::play);
  d.op("stop", &AudioSource::stop);
}

AudioSource::~AudioSource() {
  if (!system_) return;
  // The backend and the list both refer to this object, so both must let go before it is gone.
  system_->backend().forget(*this);
  auto& list = system_->sources_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AudioSource::onCreate() {
  auto& e = object().engine();
  try {
    system_ = &e.audio();
  } catch (const MissingReference&) {
    return;  // an engine without audio (some tests): the source only counts
  }
  system_->sources_.push_back(this);
}

void AudioSource::onEnable() {
  if (playOnCreate && !autoPlayed_) {
    // Not cleared again, so switching the object off and on does not start the clip a second time.
    autoPlayed_ = true;
    play();
  }
}

void AudioSource::onDisable() {
  if (playing_) stop();
}

void AudioSource::play() {
  ++plays_;
  playing_ = true;
  if (system_) {
    // The fields are public and may have changed without the setters, so they are sent before the
    // sound starts.
    system_->backend().setVolume(*this, volume);
    system_->backend().setPitch(*this, pitch);
    system_->backend().play(*this);
  }
}

void AudioSource::stop() {
  playing_ = false;
  if (system_) system_->backend().stop(*this);
}

void AudioSource::setVolume(float v) {
  volume = std::clamp(v, 0.f, 1.f);
  if (system_) system_->backend().setVolume(*this, volume);
}

void AudioSource::setPitch(float p) {
  pitch = std::clamp(p, kMinPitch, kMaxPitch);
  if (system_) system_->backend().setPitch(*this, pitch);
}

void AudioSource::describe(nlohmann::json& out) const {
  out["plays"] = plays_;
  out["volume"] = volume;
  out["pitch"] = pitch;
}

}  // namespace engine
