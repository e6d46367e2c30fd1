// Message boxes: modal, kept above every other window and brought to the
// front, with no owner window. They hold no other window back: a window
// closed meanwhile still closes.
#pragma once

#include <string>

namespace tavrin::platform {

enum class MessageIcon { kInformation, kWarning, kError, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo };
enum class MessageAnswer { kNone, kOk, kCancel, kYes, kNo };

struct MessageBoxOptions {
  MessageIcon icon = MessageIcon::kInformation;
  MessageButtons buttons = MessageButtons::kOk;
  std::string title;
  std::string text;
  // Right-aligned, right-to-left reading order (Arabic text).
  bool rightToLeft = false;
  // The user can select and copy the text (a command to run, for example);
  // where a box cannot select its text, Ctrl+C copying it serves.
  bool selectableText = false;
};

// Blocks until the user answers; closing the box counts as Cancel or No
// (kOk for a box with only OK). Ctrl+C in the box copies its title and its
// text to the clipboard (where the system's boxes copy themselves, in their
// own form, with the buttons' labels). May be called from any thread: the box
// itself always runs on the main thread. Without a graphical session, or
// when the main thread does not take the box up within 7 s, the title and
// text go to standard error and the answer is kNone.
// Once a stop was requested (platform/stop_signals.h) no box is shown: the
// answer is the one for closing it.
MessageAnswer ShowMessageBox(const MessageBoxOptions& options);

// Ends every open modal dialog of the program (message boxes, the printer
// dialog) as if it had been closed. Main thread.
void DismissDialogs();

}  // namespace tavrin::platform
