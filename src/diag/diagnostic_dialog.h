// The last word of the program when it cannot go on: a bilingual dialog with
// a diagnostic code for support, then the end of the process with code 0.
#pragma once

#include <string>

namespace tavrin {

[[noreturn]] void ShowDiagnosticDialogAndExit(const std::string& title,
                                              const std::string& englishMessage,
                                              const std::string& arabicMessage,
                                              const std::string& code);

}  // namespace tavrin
