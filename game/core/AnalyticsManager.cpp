/*
 * Sends named events to the analytics SDK; the three level operations differ only in the prefix
 * they hand to levelEvent, which adds the saved level.
 */
#include "game/core/AnalyticsManager.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "game/core/SavedKeys.h"
#include "sdk/analytics/Analytics.h"

namespace game {

using engine::guard;

engine::Ref<AnalyticsManager> AnalyticsManager::Instance;

TAXI_DESCRIBE(AnalyticsManager) {
  d.staticField("Instance", &AnalyticsManager::Instance);
  d.op("levelStartAnalytics", &AnalyticsManager::levelStartAnalytics);
  d.op("levelCompleteAnalytics", &AnalyticsManager::levelCompleteAnalytics);
  d.op("levelFailAnalytics", &AnalyticsManager::levelFailAnalytics);
  d.op("generalAnalytics", &AnalyticsManager::generalAnalytics);
}

void AnalyticsManager::onCreate() {
  guard([&] { claimSingleton(Instance); });
}

void AnalyticsManager::levelEvent(const char* prefix) {
  // Guarded so that a failure to reach the engine or its saved state does not break the gameplay
  // step that reports the event.
  guard([&] {
    // The level is read at the moment the event is sent; an absent key reads 0.
    const int level = saved::level.get(object().engine().savedState());
    // With level 12 saved, "LevelComplete" becomes "LevelComplete12", so a caller must report
    // before it advances the saved level.
    sdk::Analytics::logEvent(prefix + std::to_string(level));
  });
}

void AnalyticsManager::levelStartAnalytics() { levelEvent("LevelStart"); }
void AnalyticsManager::levelCompleteAnalytics() { levelEvent("LevelComplete"); }
void AnalyticsManager::levelFailAnalytics() { levelEvent("LevelFail"); }

void AnalyticsManager::generalAnalytics(std::string name) {
  // The name goes out as given, with no level added.
  guard([&] { sdk::Analytics::logEvent(name); });
}

}  // namespace game
