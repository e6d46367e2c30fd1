// The last word of the program when it cannot go on: a bilingual dialog with
// a diagnostic code for support, then the end of the process with code 0.
// How the dialog is shown is chosen at start-up: on standard error until the
// program sets another presenter (the player sets the graphical one,
// diag/diagnostic_dialog_gui.h).
#pragma once

#include <string>

namespace tavrin {

struct DiagnosticMessage {
  std::string title;
  std::string englishMessage;
  std::string arabicMessage;
  std::string code;
};

// Shows the message and returns; the process ends right after.
using DiagnosticPresenter = void (*)(const DiagnosticMessage& message);

// The title, both messages and the code on standard error.
void PresentOnConsole(const DiagnosticMessage& message);

// The text of the message box that stands in for the dialog: both messages
// and the code.
std::string FallbackBoxText(const DiagnosticMessage& message);

// Any thread; nullptr brings the console form back.
void SetDiagnosticPresenter(DiagnosticPresenter presenter);

[[noreturn]] void ShowDiagnosticDialogAndExit(const std::string& title,
                                              const std::string& englishMessage,
                                              const std::string& arabicMessage,
                                              const std::string& code);

}  // namespace tavrin
