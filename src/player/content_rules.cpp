#include "player/content_rules.h"

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "net/host_rules.h"

namespace tavrin {

namespace {

// "^wss?://" or "^wss://", any subdomain labels, the domain with its dots
// escaped, an optional port, then the path: the authority ends right after
// the domain, so user-info or a longer host never matches.
std::string SocketUrlPattern(const char* scheme, std::string_view domain) {
  std::string pattern = std::string("^") + scheme + "://([a-z0-9-]+\\.)*";
  for (const char c : domain) {
    if (c == '.') pattern += '\\';
    pattern += c;
  }
  return pattern + "(:[0-9]+)?/";
}

bool IsPlainDomain(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  }
  return true;
}

nlohmann::json Rule(const std::string& pattern, const char* action) {
  return {{"trigger", {{"url-filter", pattern}}}, {"action", {{"type", action}}}};
}

nlohmann::json RuleForType(const char* resourceType, const char* action) {
  return {{"trigger", {{"url-filter", ".*"}, {"resource-type", {resourceType}}}},
          {"action", {{"type", action}}}};
}

}  // namespace

std::string PageContentRules(const std::vector<PinEntry>& pins) {
  PinStore table;
  table.SetPins(pins);
  const auto pinned = [&table](std::string_view host) {
    const std::optional<PinEntry> entry = table.FindPins(host);
    return entry && !entry->pins.empty();
  };

  nlohmann::json rules = nlohmann::json::array();
  rules.push_back(Rule("^wss?:", "block"));
  for (const std::string_view domain : kMeetingServiceDomains) {
    if (!pinned(domain)) {
      rules.push_back(Rule(SocketUrlPattern("wss", domain), "ignore-previous-rules"));
    }
  }
  // A pin rule below a meeting domain takes that part back out.
  for (const PinEntry& entry : pins) {
    const std::string scope = AsciiLower(entry.scope);
    if (entry.pins.empty() || !IsPlainDomain(scope)) continue;
    for (const std::string_view domain : kMeetingServiceDomains) {
      if (HostMatches(scope, domain)) {
        rules.push_back(Rule(SocketUrlPattern("wss", scope), "block"));
        break;
      }
    }
  }
  // Last, so no rule above can let one through.
  rules.push_back(RuleForType("ping", "block"));
  return rules.dump();
}

}  // namespace tavrin
