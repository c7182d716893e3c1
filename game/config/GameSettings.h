// GameSettings: the settings of the build, read from config/game_settings.json when the game
// starts: the ad accounts, the menu's three web links, the three promoted games and the
// behaviour of the local ad SDK stand-ins. Nothing here is written in code.
//
// The app loads and installs them once, before the first scene; scripts read gameSettings().
// A file that is missing or wrong stops the start with a SettingsError naming the file, the key
// and what is wrong with it.
#pragma once

#include <array>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>

#include "sdk/ads/LocalAds.h"

namespace game {

struct AdSettings {
  std::string appID;               // "<publisher>~<app>"
  std::string rewardedID;          // "<publisher>/<unit>"
  std::string rewardedIntID;       // "<publisher>/<unit>"
  std::string videoNetworkGameId;  // decimal digits; empty: the build has no video network account
  bool enableTestMode = false;     // the video network's test mode, unless the scene says otherwise
};

// Whole https addresses, built from the file's parts and checked when they were read.
struct LinkSettings {
  std::string developerPage;                 // the store's page of the developer
  std::string gamePage;                      // this game's store page
  std::string privacyPolicy;                 // the privacy policy page
  std::array<std::string, 3> promotedGames;  // store pages of the three promoted games
};

struct GameSettings {
  AdSettings ads;
  LinkSettings links;
  sdk::ads::LocalAdsSettings localAds;
};

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the file lives below the game's content folder (the one holding scenes/).
inline const std::filesystem::path kGameSettingsFile = "config/game_settings.json";

// Reads and checks the file. Throws SettingsError.
GameSettings loadGameSettings(const std::filesystem::path& file);
// The same for a document already parsed; `where` names it in errors.
GameSettings parseGameSettings(const nlohmann::json& doc, const std::string& where);

// The settings in force. Before installGameSettings every text is empty, so everything that
// needs one fails quietly (no ads, no links).
const GameSettings& gameSettings();
void installGameSettings(GameSettings settings);

}  // namespace game
