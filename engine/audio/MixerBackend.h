// MixerBackend: the audio backend of the window, over SDL's mixer.
//
// The app makes one, hands it to the AudioSystem, and keeps it alive for as long as the engine.
// Each AudioSource gets a mixer channel of its own the first time it plays (music too: a looping
// source is just a channel that loops), so sources never cut each other off. Clips are files under
// the assets folder, WAV or OGG, decoded once and cached by path. A clip that cannot be loaded is
// one tagged "[audio]" line and silence; a machine without a sound device is one line and
// silence throughout. Nothing here ever stops the game.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

struct Mix_Chunk;

namespace engine {

class MixerBackend : public AudioBackend {
 public:
  using Log = std::function<void(const std::string&)>;
  // Opens the default sound device (SDL's audio subsystem and the mixer). `log` receives the
  // tagged lines; standard error when empty.
  explicit MixerBackend(std::filesystem::path assets, Log log = {});
  ~MixerBackend() override;
  MixerBackend(const MixerBackend&) = delete;
  MixerBackend& operator=(const MixerBackend&) = delete;

  // False when there is no device: every call is then silent.
  bool opened() const { return opened_; }

  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  void setVolume(AudioSource& source, float volume) override;
  void setPaused(bool paused) override;
  void forget(AudioSource& source) override;

  // What the mixer is doing for a source (tests, the debug overlay).
  int channelOf(const AudioSource& source) const;  // -1 before its first play
  bool playing(const AudioSource& source) const;
  bool paused(const AudioSource& source) const;
  int mixerVolume(const AudioSource& source) const;  // 0..128
  std::size_t loadedClips() const;

 private:
  Mix_Chunk* clip(const std::string& path);
  int channelFor(AudioSource& source);
  void log(const std::string& line) const;

  std::filesystem::path assets_;
  Log log_;
  bool opened_ = false;
  bool paused_ = false;
  std::map<std::string, Mix_Chunk*> clips_;   // null: tried and failed, said once
  std::vector<const AudioSource*> channels_;  // the source holding each channel, null when free
  std::map<const AudioSource*, float> volumes_;
};

}  // namespace engine
