// Console form of the diagnostic dialog, for programs without a display. The
// player itself links the graphical form.
#include <cstdio>
#include <cstdlib>

#include "diag/diagnostic_dialog.h"

namespace tavrin {

void ShowDiagnosticDialogAndExit(const std::string& title, const std::string& englishMessage,
                                 const std::string& arabicMessage, const std::string& code) {
  std::fprintf(stderr, "%s\n%s\n%s\nDiagnostic Code:\n%s\n", title.c_str(), englishMessage.c_str(),
               arabicMessage.c_str(), code.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace tavrin
