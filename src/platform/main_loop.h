// The main loop that serves every window and toolkit callback, and the way
// other threads hand work to it.
#pragma once

#include <chrono>
#include <functional>

namespace tavrin::platform {

// Marks the calling thread as the one that owns the windows and runs the
// loop. Call once, first thing.
void MarkMainThread();
bool OnMainThread();

// Handles every event already queued, then returns (the windows shown so far
// get painted while start-up goes on).
void DrainPendingEvents();

// Runs until QuitMainLoop; returns the code given to its first call. Returns
// at once when the quit was asked for before the loop started.
int RunMainLoop();
void QuitMainLoop(int exitCode);

// Calls `fn` once, on the main thread, when the main context first runs
// after a stop was requested (platform/stop_signals.h): in the main loop, or
// in a loop nested in it (a message box, a wait for the web engine). A stop
// requested earlier is seen at the first run. Main thread.
void OnStopRequest(std::function<void()> fn);

// Runs `fn` on the main thread and waits for it. On the main thread itself
// `fn` runs directly. From another thread, `fn` is queued for the main loop;
// when it has not finished within `timeout` the call returns false and a
// `fn` that has not started by then never runs.
bool RunOnMainThreadAndWait(std::function<void()> fn, std::chrono::milliseconds timeout);

}  // namespace tavrin::platform
