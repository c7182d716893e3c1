// Keys asked for by name or by a Key looked up once answer alike, in each Input apart.
#include <gtest/gtest.h>

#include "engine/input/Input.h"

namespace {

using engine::Input;

TEST(InputKeys, AKeyByHandleAnswersAsByNameAndEachInputKeepsItsOwn) {
  // Looked up before any Input ever saw the name, and one looked up after.
  const Input::Key early = Input::Key::named("KeysTestEarly");
  Input a, b;
  EXPECT_FALSE(a.key(early));
  EXPECT_FALSE(a.key("KeysTestNeverSet"));
  EXPECT_FALSE(a.keyPressed("KeysTestNeverSet"));

  a.setKey("KeysTestEarly", true);
  b.setKey("KeysTestLate", true);
  const Input::Key late = Input::Key::named("KeysTestLate");
  EXPECT_TRUE(a.key(early));
  EXPECT_TRUE(a.keyPressed(early));
  EXPECT_FALSE(a.key(late));
  EXPECT_FALSE(b.key(early));
  EXPECT_TRUE(b.key(late));
  EXPECT_TRUE(b.key("KeysTestLate"));
  EXPECT_TRUE(b.keyPressed("KeysTestLate"));

  // Held on into the next frame: no new press. Let go: the press of that frame stays told.
  a.beginFrame();
  a.setKey("KeysTestEarly", true);
  EXPECT_TRUE(a.key(early));
  EXPECT_FALSE(a.keyPressed(early));
  b.setKey("KeysTestLate", false);
  EXPECT_FALSE(b.key(late));
  EXPECT_FALSE(b.key("KeysTestLate"));
  EXPECT_TRUE(b.keyPressed(late));
  b.beginFrame();
  EXPECT_FALSE(b.keyPressed(late));
  // Down again in a later frame: a new press.
  b.setKey("KeysTestLate", true);
  EXPECT_TRUE(b.keyPressed("KeysTestLate"));
}

}  // namespace
