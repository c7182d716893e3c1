// AnalyticsManager: the long-lived service through which the game reports named events.
// Level events carry the saved "level" in their name ("LevelStart12").
#pragma once

#include <string>

#include "engine/core/Script.h"

namespace game {

class AnalyticsManager : public engine::Script {
  TAXI_COMPONENT(AnalyticsManager)

 public:
  static engine::Ref<AnalyticsManager> Instance;

  void onCreate() override;

  void levelStartAnalytics();
  void levelCompleteAnalytics();
  void levelFailAnalytics();
  void generalAnalytics(std::string name);

 private:
  void levelEvent(const char* prefix);
};

}  // namespace game
