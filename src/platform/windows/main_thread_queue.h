// Work handed to the main thread on Windows: the main loop's window runs it
// in whichever loop the main thread is in (the main loop, a message box's).
#pragma once

#include <functional>

namespace tavrin::platform {

// Queues `fn` for the main thread and returns at once; false when it could
// not be queued (MarkMainThread was not called, or the queue is full).
bool PostToMainThread(std::function<void()> fn);

}  // namespace tavrin::platform
