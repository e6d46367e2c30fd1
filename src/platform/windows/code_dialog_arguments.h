// How the code dialog (platform/code_dialog.h) travels to its helper program:
// one argument per text, in a fixed order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/code_dialog.h"

namespace tavrin::platform {

// The helper's arguments after its own name.
std::vector<std::string> CodeDialogArguments(const CodeDialog& dialog);

// The dialog from the helper's arguments after its own name; nothing when
// their number is wrong.
std::optional<CodeDialog> CodeDialogFromArguments(const std::vector<std::string>& args);

}  // namespace tavrin::platform
