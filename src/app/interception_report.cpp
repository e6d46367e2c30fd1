/*
 * Turns a pin failure into the interception dialog and exit. A mismatch counts only for hosts that
 * IsMivoraInterception accepts.
 */
#include "app/interception_report.h"

#include <chrono>
#include <thread>

#include "diag/interception_dialog.h"
#include "net/interception.h"

namespace tavrin {

void ReportPinMismatch(const std::string& host) {
  if (IsMivoraInterception(host)) ShowInterceptionDialogAndExit(InterceptionReason(host));
}

void ReportPagePinFailure(const std::string& host) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ShowInterceptionDialogAndExit(PagePinFailureReason(host));
}

}  // namespace tavrin
