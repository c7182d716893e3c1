// The mixer backend over SDL's dummy sound driver: the real mixer code runs, nothing is heard.
// The game's own sound files are loaded, so a broken generator shows up here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>

#include "engine/audio/Audio.h"
#include "engine/audio/MixerBackend.h"

namespace {

using engine::AudioSource;
using engine::MixerBackend;

std::shared_ptr<AudioSource> source(const std::string& clip, bool loop = false) {
  auto s = std::make_shared<AudioSource>();
  s->clip = clip;
  s->loop = loop;
  return s;
}

// What AudioSource::play asks of its backend.
void playOn(MixerBackend& mixer, AudioSource& s) {
  mixer.setVolume(s, s.volume);
  mixer.play(s);
}

struct Mixer : ::testing::Test {
  Mixer() {
    // ctest sets this too; a direct run of the binary must not reach for a real device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    mixer = std::make_unique<MixerBackend>(TAXI_ASSETS,
                                           [this](const std::string& l) { lines.push_back(l); });
    mixer->finishOpening();
  }
  void SetUp() override {
    if (!mixer->opened()) GTEST_SKIP() << "no sound driver: " << lines.at(0);
  }
  void play(AudioSource& s) { playOn(*mixer, s); }

  std::vector<std::string> lines;
  std::unique_ptr<MixerBackend> mixer;
};

TEST_F(Mixer, TheGameSoundsLoadAndEachSourceHasItsOwnChannel) {
  auto click = source("sounds/click.wav");
  // Looping, so that none can end on the driver's own clock before it is looked at.
  auto male = source("sounds/male_call.wav", true);
  auto female = source("assets/sounds/female_call.wav", true);  // the folder spelled out works too
  auto music = source("sounds/music.ogg", true);
  music->volume = 0.5f;
  for (auto* s : {click.get(), male.get(), female.get(), music.get()}) play(*s);
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_EQ(mixer->loadedClips(), 4u);
  for (auto* s : {male.get(), female.get(), music.get()})
    EXPECT_TRUE(mixer->playing(*s)) << s->clip << ": started sounds run side by side";
  EXPECT_EQ(mixer->mixerVolume(*music), 64);

  // Replaying reuses the decoded clip and the source's channel.
  const int ch = mixer->channelOf(*male);
  play(*male);
  EXPECT_EQ(mixer->channelOf(*male), ch);
  EXPECT_EQ(mixer->loadedClips(), 4u);

  mixer->stop(*music);
  EXPECT_FALSE(mixer->playing(*music));
  mixer->setVolume(*male, 0.25f);
  EXPECT_EQ(mixer->mixerVolume(*male), 32);

  // A source that goes away gives its channel back.
  const int freed = mixer->channelOf(*click);
  mixer->forget(*click);
  auto next = source("sounds/click.wav");
  play(*next);
  EXPECT_EQ(mixer->channelOf(*next), freed);
}

TEST_F(Mixer, TheGlobalPauseHoldsEveryChannelAndSoundsStartedDuringIt) {
  auto music = source("sounds/music.ogg", true);
  play(*music);
  mixer->setPaused(true);
  EXPECT_TRUE(mixer->paused(*music));
  auto call = source("sounds/male_call.wav");
  play(*call);
  EXPECT_TRUE(mixer->paused(*call)) << "waits for the resume with the rest";
  mixer->setPaused(false);
  EXPECT_FALSE(mixer->paused(*music));
  EXPECT_FALSE(mixer->paused(*call));
  EXPECT_TRUE(mixer->playing(*music)) << "picks up where it was";
}

// The sound switch is the global pause: the cars' pitched loops and the city's hum hold with the
// rest, and a horn or a crash sounded meanwhile waits too.
TEST_F(Mixer, TheCarsAndTheCitysSoundsLoadKeepTheirPitchAndHoldUnderTheGlobalPause) {
  auto engineNote = source("sounds/engine.wav", true);
  engineNote->pitch = 1.5f;
  auto squeal = source("sounds/squeal.wav", true);
  auto city = source("sounds/city.ogg", true);
  for (auto* s : {engineNote.get(), squeal.get(), city.get()}) {
    mixer->setPitch(*s, s->pitch);
    play(*s);
  }
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_FLOAT_EQ(mixer->channelPitch(*engineNote), 1.5f);
  mixer->setPitch(*engineNote, 1.8f);
  EXPECT_FLOAT_EQ(mixer->channelPitch(*engineNote), 1.8f) << "a playing channel follows";
  mixer->setPaused(true);
  auto horn = source("sounds/horn.wav");
  auto crash = source("sounds/crash.wav");
  horn->pitch = 0.8f;
  for (auto* s : {horn.get(), crash.get()}) {
    mixer->setPitch(*s, s->pitch);
    play(*s);
  }
  EXPECT_TRUE(lines.empty()) << lines.front();
  for (auto* s : {engineNote.get(), squeal.get(), city.get(), horn.get(), crash.get()})
    EXPECT_TRUE(mixer->paused(*s)) << s->clip;
  mixer->setPaused(false);
  for (auto* s : {engineNote.get(), squeal.get(), city.get()})
    EXPECT_TRUE(mixer->playing(*s) && !mixer->paused(*s)) << s->clip;
  EXPECT_FLOAT_EQ(mixer->channelPitch(*engineNote), 1.8f);
}

TEST_F(Mixer, AMissingClipIsOneTaggedLineAndSilence) {
  auto gone = source("sounds/nothing_here.wav");
  auto unset = source("");
  play(*gone);
  play(*gone);
  play(*unset);
  ASSERT_EQ(lines.size(), 2u) << "one line per clip, not per play";
  EXPECT_EQ(lines[0].rfind("[audio]", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("nothing_here.wav"), std::string::npos) << lines[0];
  EXPECT_FALSE(mixer->playing(*gone));
  mixer->stop(*gone);
  mixer->forget(*gone);
}

// More live sources than the mixer starts with: it grows instead of cutting one off.
TEST_F(Mixer, ManySourcesAllPlay) {
  std::vector<std::shared_ptr<AudioSource>> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(source("sounds/female_call.wav", true));
    play(*crowd.back());
  }
  for (auto& s : crowd) EXPECT_TRUE(mixer->playing(*s));
}

// The mixer library is loaded at run time: one that is missing, or that lacks the mixer's
// functions, is a machine without a sound device; the names are tried in order until one has
// them all.
TEST(MixerLibrary, AMissingOrWrongLibraryIsNoSoundDeviceAndTheNextNameIsTried) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string missing = "libtaxi_no_such_mixer.so";
  const std::string notMixer = "libSDL2-2.0.so.0";  // loads, has no Mix_ functions
  struct Case {
    std::vector<std::string> names;
    bool opens;
    std::vector<std::string> inLine;  // what its one line names
  };
  std::vector<std::string> fallback = {missing, notMixer};
  for (const std::string& name : MixerBackend::mixerLibraries()) fallback.push_back(name);
  const Case cases[] = {
      {{missing}, false, {missing}},
      {{notMixer}, false, {notMixer, "Mix_"}},
      {{missing, notMixer}, false, {missing, notMixer}},
      {fallback, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front() + " first of " + std::to_string(c.names.size()));
    std::vector<std::string> lines;
    auto music = std::make_shared<AudioSource>();
    music->clip = "sounds/music.ogg";
    music->loop = true;
    auto click = std::make_shared<AudioSource>();
    click->clip = "sounds/click.wav";
    {
      MixerBackend mixer(
          TAXI_ASSETS, [&](const std::string& l) { lines.push_back(l); },
          [&] { return MixerBackend::openSoundDevice(c.names); });
      mixer.play(*music);  // waits for the device
      mixer.finishOpening();
      ASSERT_EQ(mixer.opened(), c.opens) << (lines.empty() ? "" : lines.front());
      mixer.play(*click);
      mixer.setPaused(true);
      mixer.setVolume(*music, 0.5f);
      mixer.update();
      if (c.opens) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        EXPECT_TRUE(mixer.playing(*music));
        continue;
      }
      ASSERT_EQ(lines.size(), 1u) << "said once, then silence";
      EXPECT_EQ(lines[0].rfind("[audio] no sound", 0), 0u) << lines[0];
      for (const std::string& part : c.inLine)
        EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
      EXPECT_EQ(mixer.waiting(), 0u);
      EXPECT_EQ(mixer.channelOf(*music), -1);
      EXPECT_EQ(mixer.channelOf(*click), -1);
      EXPECT_FALSE(mixer.playing(*music));
      mixer.stop(*music);
      mixer.forget(*click);
    }
  }
}

// The app loads the library ahead of the backend; the backend works whether the preload is still
// loading, done, or gone before the device opens, and a preload of names that do not load says
// nothing (the backend reports it).
TEST(MixerLibrary, APreloadLeavesTheLibraryToTheBackendWhateverTheirOrder) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  { MixerBackend::Preload nothing({"libtaxi_no_such_mixer.so"}); }
  for (bool preloadGoesFirst : {false, true}) {
    SCOPED_TRACE(preloadGoesFirst ? "preload gone before the device opens" : "preload outlives");
    std::vector<std::string> lines;
    auto preload = std::make_unique<MixerBackend::Preload>();
    auto mixer = std::make_unique<MixerBackend>(TAXI_ASSETS,
                                                [&](const std::string& l) { lines.push_back(l); });
    if (preloadGoesFirst) preload.reset();
    mixer->finishOpening();
    ASSERT_TRUE(mixer->opened()) << (lines.empty() ? "" : lines.front());
    AudioSource music;
    music.clip = "sounds/music.ogg";
    music.loop = true;
    mixer->play(music);
    EXPECT_TRUE(mixer->playing(music));
    mixer.reset();
    EXPECT_TRUE(lines.empty()) << lines.front();
  }
}

// The device opens on its own thread; here it waits for the test's word, so what is asked for
// before and after it is ready is known exactly.
struct OpeningMixer : ::testing::Test {
  OpeningMixer() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    mixer = std::make_unique<MixerBackend>(
        TAXI_ASSETS, [this](const std::string& l) { lines.push_back(l); },
        [ready = ready.get_future().share(), this] {
          ready.wait();
          return fails ? MixerBackend::DeviceResult{false, {"[audio] no sound: none here"}}
                       : MixerBackend::openSoundDevice();
        });
  }
  ~OpeningMixer() override {
    release();  // a backend going away while it opens waits for the thread
  }
  void release() {
    if (!released) ready.set_value();
    released = true;
  }
  void play(AudioSource& s) { playOn(*mixer, s); }

  std::promise<void> ready;
  bool released = false;
  bool fails = false;  // read by the opener only after `ready`
  std::vector<std::string> lines;
  std::unique_ptr<MixerBackend> mixer;
};

TEST_F(OpeningMixer, LoopsAskedForMeanwhileStartWhenTheDeviceIsReadyAndOneShotsAreDropped) {
  auto music = source("sounds/music.ogg", true);
  auto voice = source("sounds/male_call.wav", true);
  auto click = source("sounds/click.wav", false);
  auto stopped = source("sounds/female_call.wav", true);
  auto gone = source("sounds/female_call.wav", true);
  music->volume = 0.7f;
  for (auto* s : {music.get(), voice.get(), click.get(), stopped.get(), gone.get()}) play(*s);
  play(*music);  // asked twice: still one start
  mixer->stop(*stopped);
  mixer->forget(*gone);
  gone.reset();  // a source destroyed while it waits is never touched again
  mixer->setVolume(*voice, 0.25f);
  mixer->setPaused(true);

  mixer->update();  // the device is not ready: nothing changes, nothing waits for it
  EXPECT_TRUE(mixer->opening());
  EXPECT_FALSE(mixer->playing(*music));
  EXPECT_EQ(mixer->waiting(), 2u);
  EXPECT_EQ(mixer->droppedWhileOpening(), 1);

  release();
  mixer->finishOpening();
  ASSERT_TRUE(mixer->opened()) << (lines.empty() ? "" : lines.front());
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_EQ(mixer->waiting(), 0u);
  EXPECT_TRUE(mixer->playing(*music));
  EXPECT_TRUE(mixer->playing(*voice));
  EXPECT_EQ(mixer->mixerVolume(*music), 90);  // 0.7 of 128
  EXPECT_EQ(mixer->mixerVolume(*voice), 32);  // the volume set while it waited
  EXPECT_TRUE(mixer->paused(*music)) << "the pause asked for meanwhile holds them";
  EXPECT_EQ(mixer->channelOf(*click), -1) << "the late one-shot never plays";
  EXPECT_EQ(mixer->channelOf(*stopped), -1);
  mixer->setPaused(false);
  EXPECT_FALSE(mixer->paused(*music));

  // From now on a one-shot plays at once.
  play(*click);
  EXPECT_GE(mixer->channelOf(*click), 0);
  EXPECT_EQ(mixer->droppedWhileOpening(), 1);
}

TEST_F(OpeningMixer, NoDeviceIsItsLineOnceAndSilenceForWhatWaited) {
  fails = true;
  auto music = source("sounds/music.ogg", true);
  play(*music);
  release();
  mixer->finishOpening();
  EXPECT_FALSE(mixer->opening());
  EXPECT_FALSE(mixer->opened());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[audio] no sound: none here");
  EXPECT_EQ(mixer->waiting(), 0u);
  EXPECT_FALSE(mixer->playing(*music));
  play(*music);
  mixer->update();
  EXPECT_EQ(mixer->channelOf(*music), -1);
  EXPECT_EQ(lines.size(), 1u);
}

// Going away before the device was taken over closes what the thread opened and decoded (the
// sanitizer build finds what is left behind).
TEST_F(OpeningMixer, ABackendDestroyedWhileOpeningLeavesNothingOpen) {
  auto music = source("sounds/music.ogg", true);
  play(*music);
  release();
  mixer->forget(*music);
  mixer.reset();
  // The device is closed: a new backend opens it again.
  MixerBackend again(TAXI_ASSETS, [this](const std::string& l) { lines.push_back(l); });
  again.finishOpening();
  EXPECT_TRUE(again.opened()) << (lines.empty() ? "" : lines.front());
}

}  // namespace
