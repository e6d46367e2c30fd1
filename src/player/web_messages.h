// The plain-text messages pages post to the program.
#pragma once

#include <string_view>

namespace tavrin {

// "requestPrint", the same word in double quotes, or the JSON text of a posted
// object one of whose own values is "requestPrint" (such as its "type").
bool IsPrintRequestMessage(std::string_view message);

// A page message: the name itself or the name in double quotes, exactly.
bool IsPageMessage(std::string_view message, std::string_view name);

enum class InitToolbarAction { kNone, kHome, kBack, kReload, kFullscreen };
// The init window's toolbar buttons; exact matches only.
InitToolbarAction InitToolbarActionFor(std::string_view message);

}  // namespace tavrin
