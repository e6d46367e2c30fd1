/*
 * Keeps the chosen presenter in an atomic, so it can be swapped from any thread. The final dialog
 * goes through that presenter, or through the console form when none is set, before the process
 * ends.
 */
#include "diag/diagnostic_dialog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tavrin {

namespace {
std::atomic<DiagnosticPresenter> g_presenter{nullptr};
}  // namespace

void PresentOnConsole(const DiagnosticMessage& message) {
  std::fprintf(stderr, "%s\n%s\n%s\nDiagnostic Code:\n%s\n", message.title.c_str(),
               message.englishMessage.c_str(), message.arabicMessage.c_str(), message.code.c_str());
  std::fflush(stderr);
}

std::string FallbackBoxText(const DiagnosticMessage& message) {
  return message.englishMessage + "\n\n" + message.arabicMessage + "\n\nDiagnostic Code:\n" +
         message.code;
}

void SetDiagnosticPresenter(DiagnosticPresenter presenter) {
  g_presenter.store(presenter);
}

void ShowDiagnosticDialogAndExit(const std::string& title, const std::string& englishMessage,
                                 const std::string& arabicMessage, const std::string& code) {
  const DiagnosticPresenter presenter = g_presenter.load();
  const DiagnosticMessage message{title, englishMessage, arabicMessage, code};
  (presenter != nullptr ? presenter : PresentOnConsole)(message);
  // _Exit runs no destructors or atexit handlers and need not flush streams, so each presenter
  // flushes its own output.
  std::_Exit(0);
}

}  // namespace tavrin
