#include <windows.h>

#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/message_box_parts.h"
#include "platform/windows/text_conversion.h"

namespace tavrin::platform {

namespace {

// The system's class of dialog boxes, message boxes among them.
constexpr wchar_t kDialogClass[] = L"#32770";

UINT IconFlag(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kWarning:
      return MB_ICONWARNING;
    case MessageIcon::kError:
      return MB_ICONERROR;
    case MessageIcon::kQuestion:
      return MB_ICONQUESTION;
    case MessageIcon::kInformation:
      break;
  }
  return MB_ICONINFORMATION;
}

UINT ButtonsFlag(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel:
      return MB_OKCANCEL;
    case MessageButtons::kYesNo:
      return MB_YESNO;
    case MessageButtons::kOk:
      break;
  }
  return MB_OK;
}

MessageAnswer AnswerOf(int result, MessageButtons buttons) {
  switch (result) {
    case IDOK:
      return MessageAnswer::kOk;
    case IDYES:
      return MessageAnswer::kYes;
    case IDNO:
      return MessageAnswer::kNo;
    default:
      // IDCANCEL: Escape, the close button, or the box dismissed.
      return ClosedAnswer(buttons);
  }
}

BOOL CALLBACK DismissIfDialog(HWND window, LPARAM) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  if (std::wstring_view(name) != kDialogClass) return TRUE;
  // The dialog's own answer to its close button first (a dialog of the
  // program's may tidy up there); a message box with Yes and No has none, so
  // it is ended as well.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  if (IsWindow(window)) EndDialog(window, IDCANCEL);
  return TRUE;
}

}  // namespace

// The text cannot be made selectable in a message box; Ctrl+C copies the
// whole box (title, text and buttons), which serves the same end.
MessageAnswer ShowMessageBoxHere(const MessageBoxOptions& options) {
  UINT flags =
      MB_SETFOREGROUND | MB_TOPMOST | IconFlag(options.icon) | ButtonsFlag(options.buttons);
  if (options.rightToLeft) flags |= MB_RIGHT | MB_RTLREADING;
  const std::wstring text = WideFromUtf8(options.text);
  const std::wstring title = WideFromUtf8(options.title);
  // No owner: the box holds no window of the program back.
  const int result = MessageBoxW(nullptr, text.c_str(), title.c_str(), flags);
  return AnswerOf(result, options.buttons);
}

void DismissDialogs() {
  EnumThreadWindows(GetCurrentThreadId(), DismissIfDialog, 0);
}

}  // namespace tavrin::platform
