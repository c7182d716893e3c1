// Audio sources with the global pause, and buttons bound to script operations.
#include <gtest/gtest.h>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/platform/ControlledPlatform.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/Widgets.h"

namespace {

using engine::AudioSource;
using engine::Button;

// A backend that remembers what it was told, in order.
class RecordingBackend : public engine::AudioBackend {
 public:
  // Volume, pitch and forget calls are left out, so a test can compare this whole list exactly
  // even after changing the volume.
  std::vector<std::string> calls;
  void play(AudioSource& s) override { calls.push_back("play " + s.clip); }
  void stop(AudioSource& s) override { calls.push_back("stop " + s.clip); }
  void setVolume(AudioSource&, float) override {}
  void setPitch(AudioSource&, float) override {}
  void setPaused(bool p) override { calls.push_back(p ? "pause" : "resume"); }
  void forget(AudioSource&) override {}
};

// Each operation appends its name and converted argument to one list, which shows what ran, in
// what order and with what value.
class Counter : public engine::Script {
  TAXI_COMPONENT(Counter)
 public:
  std::vector<std::string> got;
  void bump() { got.push_back("bump"); }
  void add(int n) { got.push_back("add " + std::to_string(n)); }
  void name(std::string s) { got.push_back("name " + s); }
};
TAXI_DESCRIBE(Counter) {
  d.op("bump", &Counter::bump);
  d.op("add", &Counter::add);
  d.op("name", &Counter::name);
}

// Member order matters: the audio system is built on the backend, and the engine on pointers to
// the platform and audio system. Destruction runs in reverse, so the engine goes first.
struct World {
  World() {
    engine::registerCoreTypes();
    engine::registerUiTypes();
    engine::registerAudioTypes();
    engine::registerAnimTypes();
    engine::types().add<Counter>();
    engine.openScene("Test");
  }
  engine::ControlledPlatform platform;
  RecordingBackend backend;
  engine::AudioSystem audio{backend};
  engine::Engine engine{engine::EngineServices{&platform, nullptr, &audio}};
};

TEST(AudioSourceTest, PlaysOnCreationOnceAndFallsSilentWithItsObject) {
  World w;
  auto& o = w.engine.createObject("Music");
  auto& music = o.addComponent<AudioSource>();
  music.clip = "music.ogg";
  // Set before playScene(), so the flag is already in place when the scene starts.
  music.playOnCreate = true;
  w.engine.playScene();
  EXPECT_EQ(music.plays(), 1);
  EXPECT_TRUE(music.isPlaying());

  o.setActive(false);
  EXPECT_FALSE(music.isPlaying());
  o.setActive(true);
  EXPECT_EQ(music.plays(), 1) << "playing on creation happens once, not at every switch-on";

  // Volume is clamped to 0..1: 1.5 is stored as 1 and -1 as 0.
  music.setVolume(1.5f);
  EXPECT_EQ(music.volume, 1.f);
  music.setVolume(-1.f);
  EXPECT_EQ(music.volume, 0.f);

  w.audio.setPaused(true);
  EXPECT_TRUE(w.audio.paused());
  w.audio.setPaused(false);
  // The single "play" entry also shows that switching the object back on did not restart the clip
  // in the backend.
  EXPECT_EQ(w.backend.calls,
            (std::vector<std::string>{"play music.ogg", "stop music.ogg", "pause", "resume"}));
}

TEST(ButtonTest, AClickRunsTheBoundOperationWithItsArgument) {
  World w;
  auto& target = w.engine.createObject("Target");
  auto& counter = target.addComponent<Counter>();
  struct Case {
    const char* call;
    nlohmann::json arg;
  };
  std::vector<Button*> buttons;
  // Three bindings are good. The fourth names an operation Counter does not describe, and the
  // fifth passes a string where add() takes an int.
  for (const Case& c :
       {Case{"Counter.bump", nullptr}, Case{"Counter.add", 3}, Case{"Counter.name", "car2"},
        Case{"Counter.nothing", nullptr}, Case{"Counter.add", "three"}}) {
    auto& b = w.engine.createObject(c.call).addComponent<Button>();
    b.target = target.ref();
    b.call = c.call;
    b.arg = c.arg;
    buttons.push_back(&b);
  }
  w.engine.playScene();
  // True means the button accepted the click, not that an operation ran: the two bad bindings
  // return it too.
  for (auto* b : buttons) EXPECT_TRUE(b->click());
  EXPECT_EQ(counter.got, (std::vector<std::string>{"bump", "add 3", "name car2"}));
  // The two bad bindings are each one tagged line, and nothing runs.
  const auto log = w.platform.logLines();
  ASSERT_EQ(log.size(), 2u);
  for (auto& line : log) EXPECT_NE(line.find("[ui]"), std::string::npos) << line;

  // A button that is not interactable, or whose object is inactive, refuses the click and logs
  // nothing.
  buttons[0]->interactable = false;
  EXPECT_FALSE(buttons[0]->click());
  buttons[1]->object().setActive(false);
  EXPECT_FALSE(buttons[1]->click());
  target.destroy();
  EXPECT_TRUE(buttons[2]->click()) << "the click lands, the missing target is logged";
  // Two lines from the bad bindings plus one for the destroyed target make three.
  EXPECT_EQ(w.platform.logLines().size(), 3u);
}

}  // namespace
