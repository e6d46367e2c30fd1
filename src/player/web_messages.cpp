#include "player/web_messages.h"

#include <string>

namespace tavrin {

namespace {
constexpr std::string_view kRequestPrint = "requestPrint";
constexpr std::string_view kQuotedRequestPrint = "\"requestPrint\"";
}  // namespace

bool IsPrintRequestMessage(std::string_view message) {
  return message == kRequestPrint || message.find(kQuotedRequestPrint) != std::string_view::npos;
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
