// The engine's content rules as a table of decisions: the rules are read the
// way the engine applies them (in order; "block" refuses, a later
// "ignore-previous-rules" lifts what came before, url-filter searched without
// case), with the patterns run by an ECMAScript regex.
#include "player/content_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

namespace tavrin {
namespace {

// Whether a WebSocket to url is refused.
bool SocketRefused(const nlohmann::json& rules, const std::string& url) {
  bool refused = false;
  for (const nlohmann::json& rule : rules) {
    const nlohmann::json& trigger = rule.at("trigger");
    if (trigger.contains("resource-type")) continue;  // rules for other kinds of load
    const std::regex filter(trigger.at("url-filter").get<std::string>(),
                            std::regex::ECMAScript | std::regex::icase);
    if (!std::regex_search(url, filter)) continue;
    const std::string action = rule.at("action").at("type");
    if (action == "block") refused = true;
    if (action == "ignore-previous-rules") refused = false;
  }
  return refused;
}

TEST(ContentRules, WebSocketsOnlyToUnpinnedMeetingHostsOverWss) {
  const std::vector<PinEntry> pins = {
      {"learn.mivora.example", {"pin"}}, {"pinned.zoom.com", {"pin"}}, {"teams.live.com", {}}};
  const nlohmann::json rules = nlohmann::json::parse(PageContentRules(pins));
  const struct {
    const char* url;
    bool refused;
  } cases[] = {
      {"wss://zoom.us/ws", false},
      {"wss://us02web.zoom.us:443/ws?x=1", false},
      {"WSS://US02WEB.ZOOM.US/ws", false},
      {"wss://teams.microsoft.com/", false},
      {"wss://teams.live.com/", false},  // a rule without pins pins nothing
      {"ws://zoom.us/ws", true},         // never in the clear
      {"wss://learn.mivora.example/ws", true},
      {"ws://learn.mivora.example:8080/ws", true},
      {"wss://files.unpinned.example/ws", true},
      // Only the meeting service's own hosts.
      {"wss://zoom.us.evil.example/ws", true},
      {"wss://evilzoom.us/ws", true},
      {"wss://zoom.us@evil.example/ws", true},
      {"wss://a.zoom.us:1@evil.example/ws", true},
      {"wss://evil.example/zoom.us/", true},
      // A pin rule the pre-flight would apply, which a WebSocket skips.
      {"wss://pinned.zoom.com/ws", true},
      {"wss://a.pinned.zoom.com/ws", true},
      {"wss://other.zoom.com/ws", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SocketRefused(rules, c.url), c.refused) << c.url;

  // A pin rule over a whole meeting domain takes it out entirely.
  const nlohmann::json pinned_zoom = nlohmann::json::parse(PageContentRules({{"zoom.us", {"p"}}}));
  EXPECT_TRUE(SocketRefused(pinned_zoom, "wss://us02web.zoom.us/ws"));
  EXPECT_FALSE(SocketRefused(pinned_zoom, "wss://zoom.com/ws"));

  // Pings are refused whatever their address, after every other rule.
  const nlohmann::json& last = rules.back();
  EXPECT_EQ(last["trigger"]["resource-type"], nlohmann::json::array({"ping"}));
  EXPECT_EQ(last["action"]["type"], "block");
}

}  // namespace
}  // namespace tavrin
