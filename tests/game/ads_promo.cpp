// The cross-promotion buttons, and the build settings file they and the ad service read.
#include <set>

#include "game/ads/inHouseAds.h"
#include "tests/game/ads_world.h"

namespace {

using namespace adstest;
using game::GameSettings;
using game::SettingsError;

// Each test gets its own world, so the list of opened URLs starts empty. The installed settings
// live outside the world, which is why SetUp puts the shipped ones back before each test;
// WithoutSettings leaves empty ones behind.
class Promotion : public ::testing::Test {
 protected:
  void SetUp() override {
    game::installGameSettings(shippedSettings());
    // The brace depth decides the JSON shape: a list of string-first pairs becomes an object, and
    // one more pair of braces makes an array holding that object. Dropping a level would turn
    // components into an object.
    w.load(json::array({{{"name", "Promo"}, {"components", {{{"type", "inHouseAds"}}}}}}));
    promo = w.object("Promo").getComponent<game::inHouseAds>();
  }
  // The order matters: the first test matches the i-th opened URL with the i-th promoted game.
  void pressAll() {
    promo->firstPromoLink();
    promo->secondPromoLink();
    promo->thirdPromoLink();
  }
  gametest::GameWorld w;
  // Not owned: it points into the scene that SetUp loaded, so a test that loads another scene must
  // fetch it again.
  game::inHouseAds* promo = nullptr;
};

TEST_F(Promotion, EachButtonOpensItsOwnStorePageOncePerPress) {
  pressAll();
  // This is a reference to the platform's live list, so the fourth press further down shows up in
  // it without asking again.
  const auto& opened = w.platform.openedURLs();
  ASSERT_EQ(opened.size(), 3u);
  // A set drops duplicates, so three entries mean that no two buttons share a page.
  std::set<std::string> distinct(opened.begin(), opened.end());
  EXPECT_EQ(distinct.size(), 3u);
  const auto& promoted = game::gameSettings().links.promotedGames;
  for (std::size_t i = 0; i < opened.size(); ++i) {
    SCOPED_TRACE(opened[i]);
    EXPECT_EQ(opened[i], promoted[i]);
    const auto query = opened[i].find("/store/apps/details?");
    ASSERT_NE(query, std::string::npos);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(opened[i].rfind("https://", 0), 0u);
    const std::string q = opened[i].substr(query + std::string("/store/apps/details?").size());
    EXPECT_EQ(q.rfind("id=", 0), 0u) << "the id key comes first";
    const std::string tail = "&referrer=utm_source=taxi";
    // Without this guard a shorter query would make the unsigned subtraction below wrap around,
    // and substr would throw instead of failing the check.
    ASSERT_GE(q.size(), tail.size());
    EXPECT_EQ(q.substr(q.size() - tail.size()), tail);
    // The first ampersand has to be the one that opens the tail. For
    // "id=a.b&referrer=utm_source=taxi" that is position 6, which equals 31 - 25; an ampersand
    // inside the id would be found earlier.
    EXPECT_EQ(q.find('&'), q.size() - tail.size()) << "two keys only";
  }
  promo->secondPromoLink();
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[3], opened[1]);
}

TEST_F(Promotion, OfflineNothingOpens) {
  // The network drops after the scene has loaded, so the buttons must look at it on each press.
  w.platform.setReachability(engine::Reachability::none);
  pressAll();
  EXPECT_TRUE(w.platform.openedURLs().empty());
  w.platform.setReachability(engine::Reachability::mobile);
  promo->firstPromoLink();
  EXPECT_EQ(w.platform.openedURLs().size(), 1u) << "mobile data counts as online";
}

TEST_F(Promotion, WithoutSettingsTheButtonsOpenNothing) {
  // The settings are emptied after the component was created. Nothing may open, so the links have
  // to be read at the press and not kept from the load.
  game::installGameSettings({});
  pressAll();
  EXPECT_TRUE(w.platform.openedURLs().empty());
}

// ---------------------------------------------------------------- the settings file

json shippedDocument() {
  // Reads the file as plain JSON, past the settings parser, so the tests have a second source to
  // compare with or to edit.
  std::ifstream in(gametest::fs::path(TAXI_SOURCE_DIR) / game::kGameSettingsFile);
  return json::parse(in);
}

TEST(GameSettingsFile, TheShippedFileIsValidAndBuildsTheMenuLinks) {
  const GameSettings s = shippedSettings();
  const json doc = shippedDocument();
  EXPECT_EQ(s.ads.appID, doc["ads"]["appID"]);
  const std::string store = doc["links"]["store"];
  EXPECT_EQ(s.links.developerPage,
            store + "/store/apps/dev?id=" + doc["links"]["developerId"].get<std::string>());
  EXPECT_EQ(s.links.gamePage,
            store + "/store/apps/details?id=" + doc["links"]["gamePackage"].get<std::string>());
  EXPECT_EQ(s.links.privacyPolicy, doc["links"]["privacyPolicy"]);
  EXPECT_EQ(s.links.promotedGames[0],
            store + "/store/apps/details?id=" + doc["promotedGames"][0].get<std::string>() +
                "&referrer=utm_source=taxi");
}

TEST(GameSettingsFile, AWrongValueStopsTheStartNamingItsKey) {
  // The pointer uses JSON pointer syntax while the expected key uses dots and brackets:
  // "/promotedGames/1" is reported as "promotedGames[1]".
  struct Case {
    const char* pointer;  // where in the document
    json value;           // null removes the key
    const char* key;      // what the error must name
  } cases[] = {
      {"/ads/appID", "1234-5678", "ads.appID"},
      {"/ads/appID", nullptr, "ads.appID"},
      {"/ads/rewardedID", "4718299301526377~2281940736", "ads.rewardedID"},
      {"/ads/rewardedIntID", "999/9356027148", "ads.rewardedIntID"},  // another publisher
      {"/ads/videoNetworkGameId", "abc123", "ads.videoNetworkGameId"},
      {"/ads/enableTestMode", "yes", "ads.enableTestMode"},
      {"/ads/extra", 1, "ads.extra"},
      {"/links/store", "http://store.example.com", "links.store"},
      {"/links/store", "https://store.example.com/path", "links.store"},
      {"/links/developerId", "a&b=c", "links.developerId"},
      {"/links/gamePackage", "citytaxi", "links.gamePackage"},
      {"/links/privacyPolicy", "https://example.com/a b", "links.privacyPolicy"},
      {"/links/privacyPolicy", "javascript:alert(1)", "links.privacyPolicy"},
      {"/promotedGames/1", "com.example.bus&id=evil", "promotedGames[1]"},
      {"/promotedGames", json::array({"com.example.one"}), "promotedGames"},
      {"/localAds/rewarded", "always", "localAds"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    // A fresh copy for each case keeps one bad value from hiding behind the one before it.
    json doc = shippedDocument();
    const json::json_pointer p(c.pointer);
    // Erasing needs the parent object: "/ads/appID" splits into "/ads" and "appID". Assigning null
    // instead would leave the key present.
    if (c.value.is_null())
      doc[p.parent_pointer()].erase(p.back());
    else
      doc[p] = c.value;
    // An exception of another type is not caught here; it fails the test and skips the remaining
    // cases.
    try {
      game::parseGameSettings(doc, "game_settings.json");
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
      // The message must begin with the name passed to the parser and then the key. The rest is
      // free, so "localAds" also accepts a longer key such as "localAds.rewarded".
      EXPECT_EQ(std::string(e.what()).rfind("game_settings.json: " + std::string(c.key), 0), 0u)
          << e.what();
    }
  }
}

TEST(GameSettingsFile, AnEmptyVideoNetworkIdMeansNoVideoNetworkAndAMissingFileIsAnError) {
  json doc = shippedDocument();
  // Empty is accepted here, while "abc123" is refused in the table above: the key may be blank but
  // not malformed.
  doc["ads"]["videoNetworkGameId"] = "";
  EXPECT_EQ(game::parseGameSettings(doc, "x").ads.videoNetworkGameId, "");
  EXPECT_THROW(game::loadGameSettings("/nonexistent/game_settings.json"), SettingsError);
}

}  // namespace
