/*
 * Hands a function to the main thread's loop and waits for it with deadlines. The HandOver record
 * is shared between the waiter and the posted closure, so it lives until both are done with it.
 * Both sides meet under its lock, and a waiter that times out before the start marks the record
 * abandoned so the run is skipped.
 */
#include "platform/main_thread_queue.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/main_loop.h"

namespace tavrin::platform {

namespace {

// Shared between the waiting thread and the queued call, which may outlive
// the wait.
struct HandOver {
  std::function<void()> fn;
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  bool abandoned = false;
  bool finished = false;
};

void RunHandOver(HandOver& call) {
  {
    std::lock_guard guard(call.lock);
    if (call.abandoned) return;
    call.started = true;
  }
  call.changed.notify_all();
  try {
    call.fn();
  } catch (...) {
    // Nothing may unwind into the main loop's dispatch.
  }
  {
    std::lock_guard guard(call.lock);
    call.finished = true;
  }
  call.changed.notify_all();
}

}  // namespace

bool HandToMainThread(std::function<void()> fn, std::chrono::milliseconds pickUp,
                      std::optional<std::chrono::milliseconds> finish) {
  const auto start = std::chrono::steady_clock::now();
  auto call = std::make_shared<HandOver>();
  call->fn = std::move(fn);
  if (!PostToMainThread([call] { RunHandOver(*call); })) return false;
  std::unique_lock guard(call->lock);
  // Both deadlines count from the call's start: with pickUp 5000 ms and finish 5000 ms, a pick-up
  // after 3000 ms leaves the run 2000 ms.
  if (!call->changed.wait_until(guard, start + pickUp, [&] { return call->started; })) {
    call->abandoned = true;
    return false;
  }
  if (!finish) {
    call->changed.wait(guard, [&] { return call->finished; });
    return true;
  }
  // On false the call keeps running to its end; only the waiting stops.
  return call->changed.wait_until(guard, start + *finish, [&] { return call->finished; });
}

bool RunOnMainThreadAndWait(std::function<void()> fn, std::chrono::milliseconds timeout) {
  if (OnMainThread()) {
    fn();
    return true;
  }
  return HandToMainThread(std::move(fn), timeout, timeout);
}

}  // namespace tavrin::platform
