// Audio: sources on scene objects, the global pause, and the backend that makes the sound.
//
// The game talks to AudioSource and AudioSystem only. The backend is chosen by the app: a null
// backend (headless runs, tests) that only counts, or the device's mixer in the window.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Type.h"

namespace engine {

class AudioSource;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(AudioSource& source) = 0;
  virtual void stop(AudioSource& source) = 0;
  virtual void setVolume(AudioSource& source, float volume) = 0;
  // Playback rate: 1 as recorded, 2 an octave up and twice as fast.
  virtual void setPitch(AudioSource& source, float pitch) = 0;
  virtual void setPaused(bool paused) = 0;
  virtual void forget(AudioSource& source) = 0;  // the source is going away
  // Once a frame, before the scene's frame (a backend whose device comes late takes it here).
  virtual void update() {}
};

// Makes no sound; counts what would have played.
class NullAudioBackend : public AudioBackend {
 public:
  void play(AudioSource&) override { ++plays_; }
  void stop(AudioSource&) override {}
  void setVolume(AudioSource&, float) override {}
  void setPitch(AudioSource&, float) override {}
  void setPaused(bool) override {}
  void forget(AudioSource&) override {}
  int plays() const { return plays_; }

 private:
  int plays_ = 0;
};

class AudioSystem {
 public:
  explicit AudioSystem(AudioBackend& backend) : backend_(&backend) {}
  AudioBackend& backend() { return *backend_; }
  // Once a frame, before the scene's frame: the backend's own upkeep.
  void update() { backend_->update(); }
  // The global pause: every source falls silent while it is on, and picks up where it was.
  void setPaused(bool paused);
  bool paused() const { return paused_; }
  // Live sources, in the order they were created (the driver lists them).
  const std::vector<AudioSource*>& sources() const { return sources_; }

 private:
  friend class AudioSource;
  AudioBackend* backend_;
  bool paused_ = false;
  std::vector<AudioSource*> sources_;
};

class AudioSource : public Component {
  TAXI_COMPONENT(AudioSource)

 public:
  ~AudioSource() override;
  std::string clip;    // file under assets/
  float volume = 1.f;  // 0 to 1
  float pitch = 1.f;   // playback rate, kMinPitch to kMaxPitch: 2 plays an octave up
  bool loop = false;
  bool playOnCreate = false;  // starts by itself the first time its object is switched on

  void play();
  void stop();
  void setVolume(float v);
  void setPitch(float p);
  static constexpr float kMinPitch = 0.25f, kMaxPitch = 4.f;
  bool isPlaying() const { return playing_; }
  int plays() const { return plays_; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void describe(nlohmann::json& out) const override;

 private:
  AudioSystem* system_ = nullptr;
  bool playing_ = false;
  bool autoPlayed_ = false;
  int plays_ = 0;
};

}  // namespace engine
