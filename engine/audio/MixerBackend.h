// MixerBackend: the audio backend of the window, over SDL's mixer.
//
// The app makes one, hands it to the AudioSystem, keeps it alive for as long as the engine, and
// calls update() once a frame. Each AudioSource gets a mixer channel of its own the first time it
// plays (music too: a looping source is just a channel that loops), so sources never cut each
// other off. Clips are files under the assets folder, WAV or OGG, decoded once and cached by path.
// A clip that cannot be loaded is one tagged "[audio]" line and silence; a machine without a
// sound device is one line and silence throughout. Nothing here ever stops the game.
//
// The mixer library is loaded at run time rather than linked: it brings a few dozen shared
// libraries of its own (decoders, sound servers), which would otherwise all load and relocate in
// front of main(). A machine without it, or with one that lacks a function used here, is a
// machine without a sound device.
//
// Opening the device takes from a few to over a hundred milliseconds (more where there is none to
// find), and decoding the music longer still, so neither waits in front of the first frame: the
// device opens on a thread of its own, which then decodes the clips of the loops asked for
// meanwhile. The backend takes the device over in the first update() after that (main thread):
// the loops asked for start then, from their beginning; a one-shot asked for before then is
// dropped, as it would now be late (a click or a call heard a moment after its cause is worse
// than none). Everything but the opener (which loads the library too) and those decodes runs on
// the main thread.
//
// Pitch: the mixer plays every clip at its recorded rate, so each channel carries an effect that
// writes the channel's output itself from the decoded clip at the source's rate (Resample.h),
// on the mixer's thread. At pitch 1 it leaves the mixer's own samples as they are and only keeps
// its place, so a later change of pitch goes on from where the sound is. A one-shot still lasts
// as long as its clip does at pitch 1 (the mixer ends the channel then): raised, it ends in
// silence; lowered, its end is cut.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"

struct Mix_Chunk;

namespace engine {

class MixerBackend : public AudioBackend {
 public:
  using Log = std::function<void(const std::string&)>;
  // The mixer's functions, from the library loaded at run time (which stays loaded).
  class Library;
  struct DeviceResult {
    bool open = false;
    std::vector<std::string> lines;  // tagged lines for the log (the reason, when not open)
    std::shared_ptr<const Library> mixer = {};  // set when open
  };
  // Opens the device; runs on the opening thread.
  using DeviceOpener = std::function<DeviceResult()>;
  // The names the mixer library goes by on this platform, tried in order.
  static const std::vector<std::string>& mixerLibraries();
  // The default device: the mixer from the first of `libraries` that loads with every function
  // used here, SDL's audio subsystem and the mixer's device, with the OGG decoder.
  static DeviceResult openSoundDevice(const std::vector<std::string>& libraries);
  static DeviceResult openSoundDevice() { return openSoundDevice(mixerLibraries()); }

  // Loads the mixer library on a thread of its own ahead of a backend made later, whose opening
  // thread then finds it in memory. Loading it maps and relocates a few dozen libraries, holding
  // the loader's lock and the process's memory map, which the renderer's start needs too (about
  // 4 ms lost there when the backend loads it); the app makes one before the window opens (an
  // opening that mostly waits for the display server). A library that does not load is the
  // backend's to report.
  class Preload {
   public:
    explicit Preload(std::vector<std::string> libraries = mixerLibraries());
    ~Preload();  // waits for the load
    Preload(const Preload&) = delete;
    Preload& operator=(const Preload&) = delete;

   private:
    std::thread thread_;
  };

  // Starts opening the device (`open`, on its own thread). `log` receives the tagged lines, on
  // the main thread; standard error when empty.
  explicit MixerBackend(
      std::filesystem::path assets, Log log = {},
      DeviceOpener open = [] { return openSoundDevice(); });
  ~MixerBackend() override;
  MixerBackend(const MixerBackend&) = delete;
  MixerBackend& operator=(const MixerBackend&) = delete;

  // Takes the device over once the opening thread is done (never waits for it).
  void update() override;
  // Waits for the opening thread, then takes the device over (tests; a caller that cannot go on
  // without knowing).
  void finishOpening();
  // Still opening: plays wait (loops) or are dropped (one-shots).
  bool opening() const { return !adopted_; }
  // False while opening and when there is no device: every call is then silent.
  bool opened() const { return opened_; }

  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  void setVolume(AudioSource& source, float volume) override;
  void setPitch(AudioSource& source, float pitch) override;
  void setPaused(bool paused) override;
  void forget(AudioSource& source) override;

  // What the mixer is doing for a source (tests, the debug overlay).
  int channelOf(const AudioSource& source) const;  // -1 before its first play
  bool playing(const AudioSource& source) const;
  bool paused(const AudioSource& source) const;
  int mixerVolume(const AudioSource& source) const;     // 0..128
  float channelPitch(const AudioSource& source) const;  // what the channel's effect plays at
  std::size_t loadedClips() const;
  // Sources whose play waits for the device (loops asked for while opening).
  std::size_t waiting() const { return waiting_.size(); }
  // One-shots asked for while opening, and so never heard.
  int droppedWhileOpening() const { return dropped_; }

 private:
  // One channel's pitch effect; the mixer's thread reads it while the channel plays.
  struct Voice {
    const int16_t* samples = nullptr;  // the playing clip, interleaved frames
    std::size_t frames = 0;
    int channels = 2;
    bool loop = false;
    std::atomic<float> pitch{1.f};
    std::atomic<bool> restart{false};  // a new play: start from the clip's first frame
    double frame = 0.0;                // the mixer's thread's own from here down
    bool ended = false;
  };
  static void pitchEffect(int channel, void* stream, int bytes, void* voice);
  struct Decoded {
    Mix_Chunk* chunk = nullptr;
    std::string error;  // why chunk is null
  };
  static Decoded decode(const Library& mixer, const std::filesystem::path& assets,
                        const std::string& path);
  void openOnThread();
  void adopt();
  Mix_Chunk* clip(const std::string& path);
  void start(AudioSource& source);
  int channelFor(AudioSource& source);
  void log(const std::string& line) const;

  const std::filesystem::path assets_;
  Log log_;
  DeviceOpener opener_;
  bool opened_ = false;
  const Library* mix_ = nullptr;  // the open device's mixer, once it is ours
  bool adopted_ = false;
  bool paused_ = false;
  int dropped_ = 0;
  std::map<std::string, Mix_Chunk*> clips_;   // null: tried and failed, said once
  std::vector<const AudioSource*> channels_;  // the source holding each channel, null when free
  std::map<const AudioSource*, float> volumes_;
  std::map<const AudioSource*, float> pitches_;
  std::vector<std::unique_ptr<Voice>> voices_;  // one a channel, never moved while it plays
  int deviceChannels_ = 2;
  std::vector<AudioSource*> waiting_;  // loops to start once the device is ours, in asking order

  // Shared with the opening thread, under mutex_.
  std::mutex mutex_;
  bool done_ = false;      // the thread has nothing more to do
  bool stopping_ = false;  // going away: decode nothing more
  DeviceResult result_;
  std::vector<std::string> toDecode_;  // clips of waiting loops, for the thread
  std::map<std::string, Decoded> decoded_;
  std::thread thread_;
};

}  // namespace engine
