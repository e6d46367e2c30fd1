// Ends as the player does when it cannot go on: the diagnostic dialog in the
// player's form, with the texts of a rejected link and the code given as its
// argument, then exit code 0.
#include <string>

#include "diag/diagnostic_dialog.h"
#include "diag/diagnostic_dialog_gui.h"
#include "platform/display.h"
#include "platform/main_loop.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  tavrin::platform::MarkMainThread();
  tavrin::platform::OpenGraphicalSession();
  tavrin::SetDiagnosticPresenter(tavrin::PresentWithDialogHelper);
  tavrin::ShowDiagnosticDialogAndExit(
      "Link Error - خطأ في الرابط",
      "Failed to process the content link.\nIf the problem persists, send the diagnostic code "
      "below to support.",
      "فشل في معالجة رابط المحتوى.\nإذا استمرت المشكلة، يرجى إرسال الكود التشخيصي أدناه للدعم "
      "الفني.",
      argv[1]);
}
