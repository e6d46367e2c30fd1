// The dialog that ends the program when a connection is being intercepted.
#pragma once

#include <string>

namespace tavrin {

// The interception texts with the diagnostic reason (net/interception.h) as
// the dialog's code; the process ends with code 0.
[[noreturn]] void ShowInterceptionDialogAndExit(const std::string& reason);

}  // namespace tavrin
