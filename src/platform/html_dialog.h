// A dialog page of the program's, shown by a helper program of this install
// in a window of its own, so that it stays open (and keeps a text on the
// clipboard) after the program that opened it has ended.
#pragma once

#include <string>

namespace tavrin::platform {

struct HtmlDialog {
  std::string title;
  int width = 0;  // the window's size, centred on the screen
  int height = 0;
  std::string page;           // the whole HTML page; it may run scripts and close itself
  std::string clipboardText;  // on the clipboard while the dialog is open, and kept where it can be
};

// Starts the helper with the dialog, detached, and returns: true when it
// started. The page can navigate nowhere and open no window; the helper ends
// when the window is closed, by the user or by the page.
bool LaunchHtmlDialog(const HtmlDialog& dialog);

}  // namespace tavrin::platform
