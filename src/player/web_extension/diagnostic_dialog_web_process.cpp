// The web process's form of the diagnostic dialog: see intercepted_connection.h.
#include "diag/diagnostic_dialog.h"
#include "player/web_extension/intercepted_connection.h"

namespace tavrin {

void ShowDiagnosticDialogAndExit(const std::string& /*title*/,
                                 const std::string& /*englishMessage*/,
                                 const std::string& /*arabicMessage*/, const std::string& code) {
  throw web_extension::InterceptedConnection{code};
}

}  // namespace tavrin
