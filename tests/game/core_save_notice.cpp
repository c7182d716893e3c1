// The notice that progress cannot be saved: given at the first failed save of a run with its
// reason, on screen for a few seconds or until tapped, and never again in that run.
#include <gtest/gtest.h>

#include "app/SaveNotice.h"
#include "tests/game/menu_world.h"
#include "tests/support/FullDisk.h"

namespace {

using app::SaveNotice;

TEST(SaveNotice, AFullDiskGivesOneNoticeARunWithItsReason) {
  testsupport::FullDisk disk;
  menutest::MenuWorld m;
  SaveNotice notice;
  auto frame = [&] {
    m.w.frames(1);
    notice.update(m.w.save.unsavedReason(), 1.0 / 60);
  };
  m.started();
  frame();
  EXPECT_EQ(notice.given(), "") << "everything is saved so far";
  EXPECT_FALSE(notice.showing());

  disk.fill();
  m.w.save.setInt("coins", 50);  // as any script's write
  frame();
  EXPECT_EQ(notice.given(), "Progress cannot be saved: storage full");
  EXPECT_TRUE(notice.showing());
  for (int i = 0; i < static_cast<int>(SaveNotice::kSeconds * 60) + 1; ++i) frame();
  EXPECT_FALSE(notice.showing()) << "it goes after a few seconds";

  m.w.save.setInt("coins", 60);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_FALSE(notice.showing()) << "once a run";
  EXPECT_EQ(notice.given(), "Progress cannot be saved: storage full");
}

TEST(SaveNotice, ATapOnTheBannerDismissesIt) {
  SaveNotice notice;
  const glm::vec2 screen{1280, 720};
  notice.update("the save cannot be opened", 1.0 / 60);
  ASSERT_TRUE(notice.showing());
  notice.input(screen, true, {5, 700});
  EXPECT_TRUE(notice.showing()) << "a tap elsewhere is the game's";
  notice.input(screen, true, SaveNotice::banner(screen).center());
  EXPECT_FALSE(notice.showing());
  EXPECT_EQ(notice.given(), "Progress cannot be saved: the save cannot be opened");
}

}  // namespace
