#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/main_loop.h"
#include "platform/main_thread_queue.h"
#include "platform/message_box_parts.h"
#include "platform/stop_signals.h"

namespace tavrin::platform {

namespace {

// Another thread's box: the main thread must take it up within this time;
// after that the box may stay open as long as the user needs.
constexpr std::chrono::milliseconds kMainThreadPickUp{7000};

MessageAnswer ShowOnConsole(const MessageBoxOptions& options) {
  std::fprintf(stderr, "%s\n%s\n", options.title.c_str(), options.text.c_str());
  std::fflush(stderr);
  return MessageAnswer::kNone;
}

// On the main thread: the program may have been asked to end while the box
// waited its turn, and then nobody is left to answer.
MessageAnswer ShowUnlessStopped(const MessageBoxOptions& options) {
  if (StopRequested()) return ClosedAnswer(options.buttons);
  return ShowMessageBoxHere(options);
}

}  // namespace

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

MessageAnswer ShowMessageBox(const MessageBoxOptions& options) {
  if (!HasGraphicalSession()) return ShowOnConsole(options);
  if (StopRequested()) return ClosedAnswer(options.buttons);
  if (OnMainThread()) return ShowUnlessStopped(options);

  auto answer = std::make_shared<MessageAnswer>(MessageAnswer::kNone);
  const bool shown = HandToMainThread([options, answer] { *answer = ShowUnlessStopped(options); },
                                      kMainThreadPickUp, std::nullopt);
  return shown ? *answer : ShowOnConsole(options);
}

}  // namespace tavrin::platform
