/*
 * Turns the settings document into a GameSettings in one pass and throws SettingsError at the
 * first value that fails, so a caller gets a complete object or none. Small text checks judge the
 * form of ids and addresses, while Reader fetches members and words the errors. The app id is read
 * before the unit ids, which must share its publisher number, and the store address before the
 * pages built on it. A parsed result takes effect only once installGameSettings puts it into the
 * one object that gameSettings() hands out.
 */
#include "game/config/GameSettings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace game {

namespace {

using json = nlohmann::json;

// Query text the promoted games' addresses carry, so their stores credit the visits to us.
constexpr const char* kPromoReferrer = "referrer=utm_source=taxi";

// Empty text is refused explicitly, because all_of is true for an empty range. The unsigned char
// parameter matters too: isdigit is undefined for negative values.
bool digits(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The publisher part of "<publisher><sep><number>", or empty when the text has another form.
std::string publisherOf(const std::string& s, char sep) {
  // Splits at the first separator; a second one lands in the right-hand part and fails digits.
  // With '~', "123~45" gives "123", while "123~", "~45" and "12~3~4" give empty.
  const auto at = s.find(sep);
  if (at == std::string::npos || !digits(s.substr(0, at)) || !digits(s.substr(at + 1))) return {};
  return s.substr(0, at);
}

// Lower-case labels joined by dots, at least two of them: "store.example.com".
bool hostName(const std::string& h) {
  // 253 here and 63 below are the DNS limits for a whole name and for one label.
  if (h.empty() || h.size() > 253 || h.find('.') == std::string::npos) return false;
  std::size_t start = 0;
  // The <= gives a final dot one more round: for "a.b." start reaches 4, the size, the label is
  // empty and the name is refused. Without a final dot, start ends at size + 1 and the loop stops.
  while (start <= h.size()) {
    // The last label has no dot after it; min turns find's npos into the end of the text.
    const auto dot = std::min(h.find('.', start), h.size());
    const std::string label = h.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (unsigned char c : label)
      if (!(std::islower(c) || std::isdigit(c) || c == '-')) return false;
    start = dot + 1;
  }
  return true;
}

// A package identifier: "com.example.game", letters first in every part.
bool packageName(const std::string& p) {
  if (p.empty() || p.size() > 150 || p.find('.') == std::string::npos) return false;
  std::size_t start = 0;
  // Same walk as in hostName, so "com..game" and "com.game." both fail on an empty part.
  while (start <= p.size()) {
    const auto dot = std::min(p.find('.', start), p.size());
    const std::string part = p.substr(start, dot - start);
    // Emptiness is tested first because front() on an empty string is undefined.
    if (part.empty() || !std::isalpha(static_cast<unsigned char>(part.front()))) return false;
    for (unsigned char c : part)
      if (!(std::isalnum(c) || c == '_')) return false;
    start = dot + 1;
  }
  return true;
}

// A store's identifier for a developer: letters, digits and . _ - + only, so that it can stand in
// a query as it is.
bool storeId(const std::string& s) {
  return !s.empty() && s.size() <= 100 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '+';
  });
}

// "https://host" followed by nothing, or by a path (and query) of plain URL characters.
bool httpsAddress(const std::string& url, bool originOnly) {
  const std::string scheme = "https://";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; it
  // is case-sensitive.
  if (url.rfind(scheme, 0) != 0) return false;
  const std::string rest = url.substr(scheme.size());
  const auto slash = rest.find('/');
  // Without a slash, substr takes the whole rest. A port, a user name or a query directly after
  // the host fails here, because hostName refuses ':', '@' and '?'.
  if (!hostName(rest.substr(0, slash))) return false;
  if (slash == std::string::npos) return true;
  // Even a lone final slash is refused, since callers append paths that begin with one.
  if (originOnly) return false;
  const std::string path = rest.substr(slash);
  return std::all_of(path.begin(), path.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("-._~/%?=&+:@!$'()*,;").find(static_cast<char>(c)) !=
                                  std::string_view::npos;
  });
}

// Fetches members of the document and reports a missing or wrongly typed one. `key` is the name
// looked up in `parent`; `path` is the full name the error shows, such as ads.appID.
class Reader {
 public:
  explicit Reader(std::string where) : where_(std::move(where)) {}

  [[noreturn]] void fail(const std::string& key, const std::string& why) const {
    throw SettingsError(where_ + ": " + key + ": " + why);
  }

  const json& object(const json& parent, const std::string& key, const std::string& path,
                     const std::set<std::string>& keys) const {
    // Must come before the lookup: operator[] on a const json object is undefined for an absent
    // key.
    if (!parent.contains(key)) fail(path, "missing");
    const json& o = parent[key];
    if (!o.is_object()) fail(path, "expected an object");
    // Refusing unknown keys means a misspelt optional setting is reported instead of silently
    // keeping its default.
    for (auto it = o.begin(); it != o.end(); ++it)
      if (!keys.count(it.key())) fail(path + "." + it.key(), "not a known setting");
    // Refers into `parent`, so it is valid only while the document lives.
    return o;
  }

  std::string text(const json& parent, const std::string& key, const std::string& path) const {
    if (!parent.contains(key)) fail(path, "missing");
    if (!parent[key].is_string()) fail(path, "expected a text");
    return parent[key].get<std::string>();
  }

 private:
  std::string where_;
};

}  // namespace

GameSettings parseGameSettings(const json& doc, const std::string& where) {
  Reader r(where);
  // Has to precede the loop, because key() throws on iterators of anything but an object.
  if (!doc.is_object()) r.fail("(top)", "expected an object");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "ads" && it.key() != "links" && it.key() != "promotedGames" &&
        it.key() != "localAds")
      r.fail(it.key(), "not a known setting");

  GameSettings s;

  // ---- ads
  const json& ads =
      r.object(doc, "ads", "ads",
               {"appID", "rewardedID", "rewardedIntID", "videoNetworkGameId", "enableTestMode"});
  s.ads.appID = r.text(ads, "appID", "ads.appID");
  // Kept for comparison with the unit ids: for "123~45" it is "123", so "123/6" passes below and
  // "124/6" does not.
  const std::string publisher = publisherOf(s.ads.appID, '~');
  if (publisher.empty())
    r.fail("ads.appID", "expected <publisher number>~<app number>, not '" + s.ads.appID + "'");
  // Pairing each key with a pointer to its field lets one body fill and check both ids.
  for (auto [key, field] : {std::pair{"rewardedID", &s.ads.rewardedID},
                            std::pair{"rewardedIntID", &s.ads.rewardedIntID}}) {
    *field = r.text(ads, key, std::string("ads.") + key);
    const std::string p = publisherOf(*field, '/');
    if (p.empty())
      r.fail(std::string("ads.") + key,
             "expected <publisher number>/<unit number>, not '" + *field + "'");
    if (p != publisher)
      r.fail(std::string("ads.") + key,
             "the publisher number must be the one of ads.appID (" + publisher + ")");
  }
  s.ads.videoNetworkGameId = r.text(ads, "videoNetworkGameId", "ads.videoNetworkGameId");
  // An empty text is accepted, but the key itself must be present, since text() fails without it.
  if (!s.ads.videoNetworkGameId.empty() && !digits(s.ads.videoNetworkGameId))
    r.fail("ads.videoNetworkGameId",
           "expected decimal digits (or an empty text for no video network), not '" +
               s.ads.videoNetworkGameId + "'");
  // The one optional key of this section; when absent, the field keeps its default of false.
  if (ads.contains("enableTestMode")) {
    if (!ads["enableTestMode"].is_boolean()) r.fail("ads.enableTestMode", "expected true or false");
    s.ads.enableTestMode = ads["enableTestMode"].get<bool>();
  }

  // ---- links
  const json& links =
      r.object(doc, "links", "links", {"store", "developerId", "gamePackage", "privacyPolicy"});
  const std::string store = r.text(links, "store", "links.store");
  if (!httpsAddress(store, true))
    r.fail("links.store",
           "expected https:// and a host name with nothing after it, not '" + store + "'");
  const std::string developer = r.text(links, "developerId", "links.developerId");
  if (!storeId(developer))
    r.fail("links.developerId",
           "expected letters, digits and . _ - + only, not '" + developer + "'");
  const std::string game = r.text(links, "gamePackage", "links.gamePackage");
  if (!packageName(game))
    r.fail("links.gamePackage",
           "expected a package identifier such as com.example.game, not '" + game + "'");
  s.links.privacyPolicy = r.text(links, "privacyPolicy", "links.privacyPolicy");
  if (!httpsAddress(s.links.privacyPolicy, false))
    r.fail("links.privacyPolicy",
           "expected an https address of plain characters, not '" + s.links.privacyPolicy + "'");
  // Joined without escaping: the checks above leave no '&', '#' or space in either id, and no
  // slash at the end of the store address.
  s.links.developerPage = store + "/store/apps/dev?id=" + developer;
  s.links.gamePage = store + "/store/apps/details?id=" + game;

  // ---- promoted games
  if (!doc.contains("promotedGames")) r.fail("promotedGames", "missing");
  const json& promoted = doc["promotedGames"];
  // The exact size also keeps the index within the fixed array filled below.
  if (!promoted.is_array() || promoted.size() != s.links.promotedGames.size())
    r.fail("promotedGames", "expected a list of three package identifiers");
  for (std::size_t i = 0; i < promoted.size(); ++i) {
    const std::string key = "promotedGames[" + std::to_string(i) + "]";
    if (!promoted[i].is_string()) r.fail(key, "expected a text");
    const std::string package = promoted[i].get<std::string>();
    if (!packageName(package))
      r.fail(key, "expected a package identifier such as com.example.game, not '" + package + "'");
    s.links.promotedGames[i] = store + "/store/apps/details?id=" + package + "&" + kPromoReferrer;
  }

  // ---- the local stand-ins
  if (doc.contains("localAds"))
    if (auto e = sdk::ads::readLocalAdsSettings(doc["localAds"], s.localAds))
      r.fail("localAds", *e);
  return s;
}

GameSettings loadGameSettings(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw SettingsError(file.string() + ": cannot be read");
  json doc;
  try {
    doc = json::parse(in);
  } catch (const json::parse_error& e) {
    // Rethrown as SettingsError so that callers handle one type for an unreadable file, bad JSON
    // and bad values alike.
    throw SettingsError(file.string() + ": not valid JSON: " + e.what());
  }
  return parseGameSettings(doc, file.string());
}

namespace {
// A function-local static is built on first use, so gameSettings() works even before anything is
// installed.
GameSettings& installed() {
  static GameSettings s;
  return s;
}
}  // namespace

const GameSettings& gameSettings() { return installed(); }
// Assigns into the existing object, so references from gameSettings() stay valid and see the new
// values. No lock is taken: install before other threads read.
void installGameSettings(GameSettings settings) { installed() = std::move(settings); }

}  // namespace game
