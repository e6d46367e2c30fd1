// How work reaches the main thread's loop, for the platform layer's own
// services (RunOnMainThreadAndWait, the message boxes other threads ask for).
// Each floor's main loop queues the work; the waiting is shared
// (main_thread_queue.cpp).
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace tavrin::platform {

// Queues `fn` for the main thread, ahead of the toolkit's own events, and
// returns at once; false when it cannot be queued. `fn` runs in whichever
// loop the main thread is in: the main loop or one nested in it (a message
// box's). Each floor has its own.
bool PostToMainThread(std::function<void()> fn);

// Queues `fn` and waits: for the main thread to take it up within `pickUp`
// of the call (a `fn` not taken up by then never runs), then for it to
// finish, within `finish` of the call when given, else however long it
// takes. True when it finished in time.
bool HandToMainThread(std::function<void()> fn, std::chrono::milliseconds pickUp,
                      std::optional<std::chrono::milliseconds> finish);

}  // namespace tavrin::platform
