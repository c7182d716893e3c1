#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/platform/HostPlatform.h"

namespace engine {
namespace {

// Everything here runs without SDL_Init or a display, as the headless game and CI do.

TEST(HostPlatform, WorksWithoutADisplay) {
  HostPlatform host;
  EXPECT_GT(host.systemMemoryMB(), 0);
  // A desktop cannot tell carrier data from a local network.
  EXPECT_NE(host.reachability(), Reachability::mobile);

  EXPECT_FALSE(host.screenNeverSleeps());
  host.setScreenNeverSleeps(true);
  EXPECT_TRUE(host.screenNeverSleeps());
  host.setScreenNeverSleeps(false);
  EXPECT_FALSE(host.screenNeverSleeps());

  EXPECT_FALSE(host.quitRequested());
  host.quit();
  EXPECT_TRUE(host.quitRequested());
}

TEST(HostPlatform, LogsGoToStandardError) {
  HostPlatform host;
  testing::internal::CaptureStderr();
  host.logInfo("host info {braces} stay");
  host.logError("host error");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("host info {braces} stay"), std::string::npos);
  EXPECT_NE(err.find("host error"), std::string::npos);
}

class HostTimeZone : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(HostTimeZone, OffsetIsMinutesEastOfUtcAndFollowsTheZone) {
  // POSIX TZ strings count west as positive; the platform reports east as positive.
  const struct {
    const char* tz;
    int minutes;
  } cases[] = {{"UTC0", 0}, {"<+0530>-5:30", 330}, {"<-03>3", -180}, {"<+0545>-5:45", 345}};
  HostPlatform host;
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    EXPECT_EQ(host.utcOffsetMinutes(), c.minutes) << c.tz;
  }
}

}  // namespace
}  // namespace engine
