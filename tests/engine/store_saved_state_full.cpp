// Changes of several keys saved as one, a disk that fills up under them, the reason the player is
// told, and files that stay small over a long session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/store/SavedState.h"
#include "store_support.h"
#include "tests/support/FullDisk.h"

namespace fs = std::filesystem;
using engine::SavedState;

namespace {

using namespace store_test;
using testsupport::FullDisk;

class SavedStateBatch : public ::testing::Test {
 protected:
  fs::path saveFile() const { return dir_.path() / "save.db"; }
  SavedState::Log logger() {
    return [this](const std::string& line) { log_.push_back(line); };
  }
  // A purchase: the price taken and the car unlocked, as one change.
  static bool buy(SavedState& save, int price, int car) {
    return save.transaction([&] {
      save.setInt("coins", save.getInt("coins") - price);
      save.setInt("car" + std::to_string(car), 1);
    });
  }

  TempFolder dir_;
  std::vector<std::string> log_;
};

TEST_F(SavedStateBatch, ItsWritesAreCommittedTogetherAndReadBackInsideIt) {
  {
    SavedState save(saveFile(), logger());
    ASSERT_TRUE(save.setInt("coins", 1000));
    int seenInside = 0;
    EXPECT_TRUE(save.transaction([&] {
      save.setInt("coins", 400);
      seenInside = save.getInt("coins");
      save.setText("who", "bought");
      EXPECT_TRUE(save.transaction([&] { save.setInt("car2", 1); })) << "joins the outer one";
    }));
    EXPECT_EQ(seenInside, 400);
    EXPECT_EQ(save.unsavedReason(), "");
  }
  SavedState reopened(saveFile(), logger());
  EXPECT_EQ(reopened.getInt("coins"), 400);
  EXPECT_EQ(reopened.getText("who"), "bought");
  EXPECT_EQ(reopened.getInt("car2"), 1);
  EXPECT_TRUE(log_.empty());
}

TEST_F(SavedStateBatch, OnAFullDiskNoneIsKeptAndTheCacheShowsWhatIsSaved) {
  FullDisk disk;
  {
    SavedState save(saveFile(), logger());
    ASSERT_TRUE(save.setInt("coins", 1000));
    disk.fill();
    EXPECT_FALSE(buy(save, 600, 3));
    EXPECT_GT(disk.refused(), 0);
    EXPECT_EQ(save.getInt("coins"), 1000);
    EXPECT_FALSE(save.hasKey("car3"));
    EXPECT_EQ(save.unsavedReason(), "storage full");
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("\"car3\""), std::string::npos) << log_[0];
    EXPECT_NE(log_[0].find("\"coins\""), std::string::npos) << log_[0];

    // A single write that fails says so too, and the reason stays for the run.
    EXPECT_FALSE(save.setInt("sound", 0));
    disk.drain();
    EXPECT_TRUE(buy(save, 100, 1));
    EXPECT_EQ(save.unsavedReason(), "storage full");
  }
  SavedState reopened(saveFile(), logger());
  EXPECT_EQ(reopened.getInt("coins"), 900);
  EXPECT_FALSE(reopened.hasKey("car3"));
  EXPECT_EQ(reopened.getInt("car1"), 1);
  EXPECT_EQ(reopened.unsavedReason(), "");
}

TEST_F(SavedStateBatch, AChangeThatThrowsKeepsWhatItWroteBefore) {
  {
    SavedState save(saveFile(), logger());
    EXPECT_THROW(save.transaction([&] {
      save.setInt("LastTaken", 4);
      throw std::out_of_range("no such day");
    }),
                 std::out_of_range);
    EXPECT_EQ(save.getInt("LastTaken"), 4);
    EXPECT_TRUE(save.setInt("after", 1)) << "no transaction is left open";
  }
  SavedState reopened(saveFile(), logger());
  EXPECT_EQ(reopened.getInt("LastTaken"), 4);
  EXPECT_EQ(reopened.getInt("after"), 1);
}

TEST_F(SavedStateBatch, ARunWithoutASaveKeepsItsChangesInMemoryAndSaysWhy) {
  writeBytes(dir_.path() / "taken", "a file where the save's folder should be");
  SavedState save(dir_.path() / "taken" / "save.db", logger());
  EXPECT_EQ(save.unsavedReason(), "the save cannot be opened");
  EXPECT_FALSE(buy(save, 100, 2));
  EXPECT_EQ(save.getInt("coins"), -100) << "the run goes on with what the player did";
  EXPECT_EQ(save.getInt("car2"), 1);
}

// Every write puts about 8 KiB into the log; left to SQLite's default the files pass 1 MiB within
// about 120 writes. Measured while the save is open, as a killed game leaves them.
TEST_F(SavedStateBatch, TheSavesFilesStayUnderOneMebibyteOverAThousandWrites) {
  auto filesSize = [&] {
    std::uintmax_t total = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::error_code ec;
      const auto size = fs::file_size(companion(saveFile(), suffix), ec);
      if (!ec) total += size;
    }
    return total;
  };
  SavedState save(saveFile(), logger());
  std::uintmax_t largest = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(save.setInt("coins" + std::to_string(i % 8), i));
    if (i % 2 == 0) {
      ASSERT_TRUE(buy(save, 1, i % 6));
    }
    largest = std::max(largest, filesSize());
  }
  EXPECT_LT(largest, 1u << 20);
  std::printf("the save's files after 1,000 writes: %ju bytes (largest on the way %ju)\n",
              filesSize(), largest);
}

}  // namespace
