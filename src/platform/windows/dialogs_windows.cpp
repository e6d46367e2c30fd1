#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/main_loop.h"
#include "platform/stop_signals.h"
#include "platform/windows/main_thread_queue.h"
#include "platform/windows/text_conversion.h"

namespace tavrin::platform {

namespace {

constexpr std::chrono::milliseconds kMainThreadPickUp{7000};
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

// Closed without a button, as Escape or the close button would.
MessageAnswer ClosedAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageAnswer::kOk;
    case MessageButtons::kOkCancel:
      return MessageAnswer::kCancel;
    case MessageButtons::kYesNo:
      return MessageAnswer::kNo;
  }
  return MessageAnswer::kNone;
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

// The text cannot be made selectable in a message box; Ctrl+C copies the
// whole box (title, text and buttons), which serves the same end.
MessageAnswer ShowOnMainThread(const MessageBoxOptions& options) {
  // The program is ending: nobody is left to answer.
  if (StopRequested()) return ClosedAnswer(options.buttons);
  UINT flags =
      MB_SETFOREGROUND | MB_TOPMOST | IconFlag(options.icon) | ButtonsFlag(options.buttons);
  if (options.rightToLeft) flags |= MB_RIGHT | MB_RTLREADING;
  const std::wstring text = WideFromUtf8(options.text);
  const std::wstring title = WideFromUtf8(options.title);
  // No owner: the box holds no window of the program back.
  const int result = MessageBoxW(nullptr, text.c_str(), title.c_str(), flags);
  return AnswerOf(result, options.buttons);
}

MessageAnswer ShowOnConsole(const MessageBoxOptions& options) {
  std::fprintf(stderr, "%s\n%s\n", options.title.c_str(), options.text.c_str());
  std::fflush(stderr);
  return MessageAnswer::kNone;
}

// A box asked for by another thread: the main thread must take it up within
// the pick-up time; after that the box may stay open as long as the user
// needs.
struct QueuedBox {
  MessageBoxOptions options;
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  bool abandoned = false;
  bool finished = false;
  MessageAnswer answer = MessageAnswer::kNone;
};

void RunQueuedBox(const std::shared_ptr<QueuedBox>& box) {
  {
    std::lock_guard guard(box->lock);
    if (box->abandoned) return;
    box->started = true;
  }
  box->changed.notify_all();
  const MessageAnswer answer = ShowOnMainThread(box->options);
  {
    std::lock_guard guard(box->lock);
    box->answer = answer;
    box->finished = true;
  }
  box->changed.notify_all();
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

MessageAnswer ShowMessageBox(const MessageBoxOptions& options) {
  if (!HasGraphicalSession()) return ShowOnConsole(options);
  if (StopRequested()) return ClosedAnswer(options.buttons);
  if (OnMainThread()) return ShowOnMainThread(options);

  auto box = std::make_shared<QueuedBox>();
  box->options = options;
  if (!PostToMainThread([box] { RunQueuedBox(box); })) return ShowOnConsole(options);
  std::unique_lock guard(box->lock);
  if (!box->changed.wait_for(guard, kMainThreadPickUp, [&] { return box->started; })) {
    box->abandoned = true;
    guard.unlock();
    return ShowOnConsole(options);
  }
  box->changed.wait(guard, [&] { return box->finished; });
  return box->answer;
}

void DismissDialogs() {
  EnumThreadWindows(GetCurrentThreadId(), DismissIfDialog, 0);
}

}  // namespace tavrin::platform
