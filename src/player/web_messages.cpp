#include "player/web_messages.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tavrin {

namespace {
constexpr std::string_view kRequestPrint = "requestPrint";
constexpr std::string_view kQuotedRequestPrint = "\"requestPrint\"";
}  // namespace

bool IsPrintRequestMessage(std::string_view message) {
  if (message == kRequestPrint || message == kQuotedRequestPrint) return true;
  // A posted object arrives as its JSON text: one of its own values must be
  // the word. A key, a nested value or a longer text holding it is not a
  // print request.
  if (message.empty() || message.front() != '{') return false;
  const nlohmann::json value = nlohmann::json::parse(message, nullptr, false);
  if (!value.is_object()) return false;
  for (const auto& member : value.items()) {
    if (member.value().is_string() &&
        member.value().get_ref<const std::string&>() == kRequestPrint) {
      return true;
    }
  }
  return false;
}

bool IsPageMessage(std::string_view message, std::string_view name) {
  if (message == name) return true;
  return message.size() == name.size() + 2 && message.front() == '"' && message.back() == '"' &&
         message.substr(1, name.size()) == name;
}

InitToolbarAction InitToolbarActionFor(std::string_view message) {
  if (message == "btn_home") return InitToolbarAction::kHome;
  if (message == "btn_back") return InitToolbarAction::kBack;
  if (message == "btn_reload") return InitToolbarAction::kReload;
  if (message == "btn_fullscreen") return InitToolbarAction::kFullscreen;
  return InitToolbarAction::kNone;
}

}  // namespace tavrin
