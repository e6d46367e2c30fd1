// A dialog that hands the user a code to pass on (to support, say), shown by
// a helper program of this install in a window of its own, so that it stays
// open after the program that opened it has ended. It shows a heading (the
// title), a message in English and one in Arabic (right to left), the code in
// a read-only box the user can select, a button that puts the code on the
// clipboard and one that closes the dialog, and two closing notes.
#pragma once

#include <string>

namespace tavrin::platform {

struct CodeDialog {
  std::string title;
  std::string englishMessage;
  std::string arabicMessage;
  std::string codeLabel;
  std::string code;
  std::string copyButton;
  std::string closeButton;
  std::string englishNote;
  std::string arabicNote;
};

// Starts the helper with the dialog, detached, and returns: true when it
// started. The helper ends when the dialog is closed.
bool LaunchCodeDialog(const CodeDialog& dialog);

}  // namespace tavrin::platform
