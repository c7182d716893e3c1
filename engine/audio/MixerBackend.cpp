#include "engine/audio/MixerBackend.h"

#include <SDL.h>
#include <SDL_loadso.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/audio/Resample.h"

namespace engine {

namespace {
constexpr int kFirstChannels = 16;
}

// Every function of the mixer used here. Mix_LoadWAV, Mix_PlayChannel and Mix_GetError are macros
// in older mixers: their expansions (Mix_LoadWAV_RW over SDL_RWFromFile, Mix_PlayChannelTimed,
// SDL_GetError) are used instead.
// clang-format off
#define TAXI_MIXER_FUNCTIONS(X)                                           \
  X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels)          \
  X(LoadWAV_RW) X(FreeChunk) X(Volume) X(PlayChannelTimed) X(HaltChannel) \
  X(Pause) X(Resume) X(PauseMusic) X(ResumeMusic) X(Playing) X(Paused)    \
  X(RegisterEffect) X(QuerySpec)
// clang-format on

class MixerBackend::Library {
 public:
  // The first of `names` that loads with every function; null otherwise, the reasons in `why`.
  static std::shared_ptr<const Library> load(const std::vector<std::string>& names,
                                             std::string& why) {
#ifdef __EMSCRIPTEN__
    // A web page loads no libraries at run time: the mixer is linked in, and its functions are
    // taken by address.
    (void)names;
    (void)why;
    auto linked = std::make_shared<Library>();
#define TAXI_LINK(fn) linked->fn = &::Mix_##fn;
    TAXI_MIXER_FUNCTIONS(TAXI_LINK)
#undef TAXI_LINK
    return linked;
#endif
    for (const std::string& name : names) {
      // Never unloaded: the libraries the mixer brings keep state they never free, which an
      // unloaded library would leave behind unreachable.
      void* handle = SDL_LoadObject(name.c_str());
      if (!handle) {
        why += (why.empty() ? "" : "; ") + std::string(SDL_GetError());
        continue;
      }
      auto lib = std::make_shared<Library>();
      std::string missing;
#define TAXI_RESOLVE(fn)                                                               \
  lib->fn = reinterpret_cast<decltype(lib->fn)>(SDL_LoadFunction(handle, "Mix_" #fn)); \
  if (!lib->fn && missing.empty()) missing = "Mix_" #fn;
      TAXI_MIXER_FUNCTIONS(TAXI_RESOLVE)
#undef TAXI_RESOLVE
      if (missing.empty()) return lib;
      why += (why.empty() ? "" : "; ") + name + " has no " + missing;
    }
    return nullptr;
  }

#define TAXI_DECLARE(fn) decltype(&::Mix_##fn) fn = nullptr;
  TAXI_MIXER_FUNCTIONS(TAXI_DECLARE)
#undef TAXI_DECLARE
};

#undef TAXI_MIXER_FUNCTIONS

const std::vector<std::string>& MixerBackend::mixerLibraries() {
  static const std::vector<std::string> names = {
#if defined(_WIN32)
    "SDL2_mixer.dll",
#elif defined(__APPLE__)
    "libSDL2_mixer-2.0.0.dylib",
    "libSDL2_mixer.dylib",
#elif defined(__ANDROID__)
    "libSDL2_mixer.so",
#else
    "libSDL2_mixer-2.0.so.0",
    "libSDL2_mixer.so",
#endif
  };
  return names;
}

MixerBackend::Preload::Preload(std::vector<std::string> libraries)
    : thread_([libraries = std::move(libraries)] {
        std::string why;
        Library::load(libraries, why);
        SDL_TLSCleanup();  // the error text of a name that did not load
      }) {}

MixerBackend::Preload::~Preload() { thread_.join(); }

MixerBackend::DeviceResult MixerBackend::openSoundDevice(
    const std::vector<std::string>& libraries) {
  DeviceResult r;
  std::string why;
  auto mixer = Library::load(libraries, why);
  if (!mixer) {
    r.lines.push_back("[audio] no sound: no mixer library (" + why + ")");
    return r;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    r.lines.push_back(std::string("[audio] no sound: ") + SDL_GetError());
    return r;
  }
  // OGG needs its decoder loaded up front; WAV is built in. Missing OGG support only makes the
  // OGG clips fail one by one, each with its line.
  if ((mixer->Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
    r.lines.push_back(std::string("[audio] no OGG decoder: ") + SDL_GetError());
  if (mixer->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    r.lines.push_back(std::string("[audio] no sound device: ") + SDL_GetError());
    mixer->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return r;
  }
  r.open = true;
  r.mixer = std::move(mixer);
  return r;
}

MixerBackend::MixerBackend(std::filesystem::path assets, Log log, DeviceOpener open)
    : assets_(std::move(assets)), log_(std::move(log)), opener_(std::move(open)) {
#ifdef __EMSCRIPTEN__
  // The browser's sound lives on the page's main thread (its audio context, which SDL asks for
  // the device's rate from the opening thread), and opening it there is quick: no thread.
  openOnThread();
#else
  thread_ = std::thread(&MixerBackend::openOnThread, this);
#endif
}

MixerBackend::~MixerBackend() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    thread_.join();
  }
  // What the thread decoded for loops that never started, and the device it opened.
  if (!result_.open) return;
  const Library& mix = *result_.mixer;
  for (auto& [path, d] : decoded_)
    if (d.chunk) mix.FreeChunk(d.chunk);
  mix.HaltChannel(-1);
  for (auto& [path, chunk] : clips_)
    if (chunk) mix.FreeChunk(chunk);
  mix.CloseAudio();
  mix.Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerBackend::openOnThread() {
  DeviceResult r = opener_();
  std::unique_lock<std::mutex> lock(mutex_);
  result_ = std::move(r);
  // The loops asked for meanwhile; more may come while one decodes.
  while (result_.open && !stopping_ && !toDecode_.empty()) {
    const std::string path = toDecode_.front();
    toDecode_.erase(toDecode_.begin());
    if (decoded_.count(path)) continue;
    lock.unlock();
    Decoded d = decode(*result_.mixer, assets_, path);
    lock.lock();
    decoded_[path] = std::move(d);
  }
  done_ = true;
  lock.unlock();
  // SDL keeps its error text per thread and frees it only for threads it made itself.
  SDL_TLSCleanup();
}

void MixerBackend::update() {
  if (adopted_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_) return;
  }
  adopt();
}

void MixerBackend::finishOpening() {
  if (!adopted_) adopt();
}

void MixerBackend::adopt() {
  // Done, or about to be: nothing of it is shared from here on (in the browser it never ran).
  if (thread_.joinable()) thread_.join();
  adopted_ = true;
  for (const std::string& line : result_.lines) log(line);
  opened_ = result_.open;
  mix_ = result_.mixer.get();
  for (auto& [path, d] : decoded_) {
    if (!d.chunk) log(d.error);
    clips_[path] = d.chunk;
  }
  decoded_.clear();
  std::vector<AudioSource*> waiting;
  waiting.swap(waiting_);
  if (!opened_) return;
  channels_.assign(std::size_t(mix_->AllocateChannels(kFirstChannels)), nullptr);
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (mix_->QuerySpec(&rate, &format, &channels) != 0 && channels > 0) deviceChannels_ = channels;
  for (AudioSource* s : waiting) start(*s);
}

void MixerBackend::log(const std::string& line) const {
  if (log_)
    log_(line);
  else
    std::cerr << line << "\n";
}

MixerBackend::Decoded MixerBackend::decode(const Library& mixer,
                                           const std::filesystem::path& assets,
                                           const std::string& path) {
  // Scenes name clips under assets/; a name that spells the folder out works too.
  std::filesystem::path file = path;
  if (file.is_relative()) {
    std::string rel = path;
    if (rel.rfind("assets/", 0) == 0) rel = rel.substr(7);
    file = assets / rel;
  }
  Decoded d;
  d.chunk =
      path.empty() ? nullptr : mixer.LoadWAV_RW(SDL_RWFromFile(file.string().c_str(), "rb"), 1);
  if (!d.chunk)
    d.error = "[audio] cannot load clip '" + path + "' (" + file.string() +
              "): " + (path.empty() ? "no clip set" : SDL_GetError());
  return d;
}

Mix_Chunk* MixerBackend::clip(const std::string& path) {
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second;
  Decoded d = decode(*mix_, assets_, path);
  if (!d.chunk) log(d.error);
  clips_[path] = d.chunk;
  return d.chunk;
}

int MixerBackend::channelOf(const AudioSource& source) const {
  for (std::size_t i = 0; i < channels_.size(); ++i)
    if (channels_[i] == &source) return int(i);
  return -1;
}

int MixerBackend::channelFor(AudioSource& source) {
  if (int ch = channelOf(source); ch >= 0) return ch;
  auto free = std::find(channels_.begin(), channels_.end(), nullptr);
  if (free == channels_.end()) {
    // More live sources than channels: double them rather than steal one that plays.
    const std::size_t had = channels_.size();
    channels_.resize(std::size_t(mix_->AllocateChannels(int(had * 2))), nullptr);
    free = channels_.begin() + std::ptrdiff_t(had);
  }
  *free = &source;
  return int(free - channels_.begin());
}

void MixerBackend::pitchEffect(int, void* stream, int bytes, void* data) {
  Voice& v = *static_cast<Voice*>(data);
  if (v.restart.exchange(false)) {
    v.frame = 0.0;
    v.ended = false;
  }
  const std::size_t frames = std::size_t(bytes) / (sizeof(int16_t) * std::size_t(v.channels));
  const float pitch = v.pitch.load();
  if (pitch == 1.f || !v.samples) {
    // The mixer's own samples are the clip at its rate: keep the place only.
    v.frame += double(frames);
    if (v.loop && v.frames) v.frame = std::fmod(v.frame, double(v.frames));
    return;
  }
  ResampleCursor cursor{v.frame, v.ended};
  resample(v.samples, v.frames, v.channels, v.loop, pitch, cursor, static_cast<int16_t*>(stream),
           frames);
  v.frame = cursor.frame;
  v.ended = cursor.ended;
}

void MixerBackend::play(AudioSource& source) {
  if (!adopted_) {
    if (!source.loop) {
      ++dropped_;
      return;
    }
    if (std::find(waiting_.begin(), waiting_.end(), &source) == waiting_.end())
      waiting_.push_back(&source);
    // Decoded on the opening thread once the device is open, so the start costs no frame.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_ && !source.clip.empty()) toDecode_.push_back(source.clip);
    return;
  }
  if (opened_) start(source);
}

void MixerBackend::start(AudioSource& source) {
  Mix_Chunk* chunk = clip(source.clip);
  if (!chunk) return;
  const int ch = channelFor(source);
  auto v = volumes_.find(&source);
  const float volume = v == volumes_.end() ? source.volume : v->second;
  mix_->Volume(ch, int(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
  if (voices_.size() < channels_.size()) voices_.resize(channels_.size());
  auto& voice = voices_[std::size_t(ch)];
  if (!voice) voice = std::make_unique<Voice>();
  // Halted first, so the mixer's thread is done with the last play's effect before it changes.
  mix_->HaltChannel(ch);
  voice->samples = reinterpret_cast<const int16_t*>(chunk->abuf);
  voice->channels = deviceChannels_;
  voice->frames = chunk->alen / (sizeof(int16_t) * std::size_t(deviceChannels_));
  voice->loop = source.loop;
  auto p = pitches_.find(&source);
  voice->pitch = p == pitches_.end() ? source.pitch : p->second;
  voice->restart = true;
  if (mix_->PlayChannelTimed(ch, chunk, source.loop ? -1 : 0, -1) < 0) {
    log("[audio] cannot play '" + source.clip + "': " + SDL_GetError());
    return;
  }
  // The mixer drops a channel's effects when it stops playing: each play registers it again.
  if (mix_->RegisterEffect(ch, &MixerBackend::pitchEffect, nullptr, voice.get()) == 0)
    log("[audio] no pitch for '" + source.clip + "': " + SDL_GetError());
  // Under the global pause a sound that starts waits with the others for the resume.
  if (paused_) mix_->Pause(ch);
}

void MixerBackend::stop(AudioSource& source) {
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &source), waiting_.end());
  if (!opened_) return;
  if (int ch = channelOf(source); ch >= 0) mix_->HaltChannel(ch);
}

void MixerBackend::setVolume(AudioSource& source, float volume) {
  volumes_[&source] = volume;
  if (!opened_) return;
  if (int ch = channelOf(source); ch >= 0)
    mix_->Volume(ch, int(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

void MixerBackend::setPitch(AudioSource& source, float pitch) {
  pitches_[&source] = pitch;
  if (!opened_) return;
  if (int ch = channelOf(source); ch >= 0 && std::size_t(ch) < voices_.size() && voices_[ch])
    voices_[std::size_t(ch)]->pitch = pitch;
}

void MixerBackend::setPaused(bool paused) {
  paused_ = paused;
  if (!opened_) return;
  if (paused) {
    mix_->Pause(-1);
    mix_->PauseMusic();
  } else {
    mix_->Resume(-1);
    mix_->ResumeMusic();
  }
}

void MixerBackend::forget(AudioSource& source) {
  volumes_.erase(&source);
  pitches_.erase(&source);
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &source), waiting_.end());
  const int ch = channelOf(source);
  if (ch < 0) return;
  if (opened_) mix_->HaltChannel(ch);
  channels_[std::size_t(ch)] = nullptr;
}

bool MixerBackend::playing(const AudioSource& source) const {
  const int ch = channelOf(source);
  return opened_ && ch >= 0 && mix_->Playing(ch) != 0;
}

bool MixerBackend::paused(const AudioSource& source) const {
  const int ch = channelOf(source);
  return opened_ && ch >= 0 && mix_->Paused(ch) != 0;
}

int MixerBackend::mixerVolume(const AudioSource& source) const {
  const int ch = channelOf(source);
  return opened_ && ch >= 0 ? mix_->Volume(ch, -1) : 0;
}

float MixerBackend::channelPitch(const AudioSource& source) const {
  const int ch = channelOf(source);
  if (ch < 0 || std::size_t(ch) >= voices_.size() || !voices_[std::size_t(ch)]) return 1.f;
  return voices_[std::size_t(ch)]->pitch.load();
}

std::size_t MixerBackend::loadedClips() const {
  return std::size_t(
      std::count_if(clips_.begin(), clips_.end(), [](auto& e) { return e.second != nullptr; }));
}

}  // namespace engine
