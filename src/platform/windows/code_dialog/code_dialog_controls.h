// The controls of the code dialog helper's window, by id (for the helper and
// for whoever reads the dialog back, as the tests do).
#pragma once

#include <windows.h>

namespace tavrin::platform::code_dialog_controls {

inline constexpr int kIcon = 100;
inline constexpr int kHeading = 101;
inline constexpr int kEnglishMessage = 102;
inline constexpr int kArabicMessage = 103;
inline constexpr int kCodeLabel = 104;
inline constexpr int kCode = 105;
inline constexpr int kCopy = 106;
// Escape and the close box end the dialog as this button does.
inline constexpr int kClose = IDCANCEL;
inline constexpr int kEnglishNote = 107;
inline constexpr int kArabicNote = 108;

}  // namespace tavrin::platform::code_dialog_controls
