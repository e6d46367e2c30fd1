// The parts of ShowMessageBox (platform/dialogs.h): the box itself is each
// floor's; when it is shown, and on which thread, is shared
// (message_boxes.cpp).
#pragma once

#include "platform/dialogs.h"

namespace tavrin::platform {

// Shows the box and waits for the answer. Main thread, graphical session,
// no stop requested. Each floor has its own.
MessageAnswer ShowMessageBoxHere(const MessageBoxOptions& options);

// The answer of a box closed without a button: Escape, its close button, or
// dismissed with the program's end.
MessageAnswer ClosedAnswer(MessageButtons buttons);

}  // namespace tavrin::platform
