/*
 * Keeps the engine's process-wide state and runs work later on the owning thread. Host calls are
 * recorded through Enter and NotImplementedCall under a mutex. Reset clears knobs, record and
 * adopted objects between tests. Delayed work goes into queued_ under an id and runs when a hidden
 * message-only window gets kRunQueued or a timer with that id. PumpUntil drives the thread's
 * messages so a test can wait. The arguments of raised events are kept by ticket in raised_, so
 * OutcomeOf and AwaitDeferral can read them after the handlers returned.
 */
#include "engine.h"

#include <chrono>
#include <thread>

#include "controller.h"
#include "environment.h"
#include "raised_args.h"
#include "web_view.h"

namespace tavrin::standin {

namespace {

constexpr wchar_t kQueueClass[] = L"TavrinStandInQueue";
// Carries the queued work's id in wParam.
constexpr UINT kRunQueued = WM_APP + 1;

// The queue id doubles as the timer id, so one map serves posted, timed and sent work.
LRESULT CALLBACK QueueProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunQueued) {
    TheEngine().RunQueued(static_cast<UINT_PTR>(wParam));
    return 0;
  }
  if (message == WM_TIMER) {
    // A Windows timer repeats, so it is killed before its work runs once.
    KillTimer(window, wParam);
    TheEngine().RunQueued(static_cast<UINT_PTR>(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Made by Queue on first use, so it belongs to the thread that first queues work, and that
// thread's loop runs it.
HWND CreateQueueWindow() {
  HMODULE module = nullptr;
  // FROM_ADDRESS with QueueProcedure's address finds the module holding this code, which may be a
  // DLL rather than the executable. UNCHANGED_REFCOUNT takes no reference on it.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&QueueProcedure), &module);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = QueueProcedure;
  window_class.hInstance = module;
  window_class.lpszClassName = kQueueClass;
  RegisterClassExW(&window_class);
  return CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module,
                         nullptr);
}

}  // namespace

Engine& TheEngine() {
  // Lives as long as the process: objects the host still holds after a
  // test's Reset keep reporting to it.
  static Engine* const engine = new Engine();
  return *engine;
}

// Records the method as both called and unanswered, and returns E_NOTIMPL.
HRESULT NotImplemented(const char* method) {
  return TheEngine().NotImplementedCall(method);
}

// Example: a 100-character text gives its first 80 characters plus "...". Line breaks become
// spaces so each record stays one line.
std::string Brief(const std::string& text) {
  constexpr std::size_t kMost = 80;
  std::string line = text.substr(0, kMost);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text.size() > kMost ? line + "..." : line;
}

// --- The record of calls ----------------------------------------------------------------------

void Engine::Own() {
  owner_ = GetCurrentThreadId();
}

bool Engine::Enter(const std::string& call) {
  // Until Own is called, owner_ is 0 and every thread is accepted.
  const bool owner = owner_ == 0 || GetCurrentThreadId() == owner_;
  const std::lock_guard lock(log_lock_);
  // A refused call is recorded in calls_ too, and also in unanswered_ with its prefix.
  calls_.push_back(call);
  if (!owner) unanswered_.push_back("from another thread: " + call);
  return owner;
}

HRESULT Engine::NotImplementedCall(const char* method) {
  const std::lock_guard lock(log_lock_);
  calls_.push_back(method);
  unanswered_.push_back(method);
  return E_NOTIMPL;
}

std::vector<std::string> Engine::Calls() const {
  const std::lock_guard lock(log_lock_);
  return calls_;
}

std::vector<std::string> Engine::UnansweredCalls() const {
  const std::lock_guard lock(log_lock_);
  return unanswered_;
}

std::vector<ControllerState> Engine::Controllers() const {
  std::vector<ControllerState> states;
  for (const ComPtr<Controller>& controller : controllers_) states.push_back(controller->State());
  return states;
}

std::vector<std::string> Engine::SettingsPut() const {
  return view_ ? view_->SettingsObject().Puts() : std::vector<std::string>();
}

std::vector<std::string> Engine::Handlers() const {
  std::vector<std::string> names;
  if (!view_) return names;
  // The web view's handler names come without a prefix, then each frame's with "Frame.", then the
  // environment's with "Environment.". The list is empty when there is no web view.
  names = view_->Events().Names("");
  for (const ComPtr<Frame>& frame : view_->Frames()) {
    for (std::string& name : frame->Events().Names("Frame.")) names.push_back(std::move(name));
  }
  if (const Environment* environment = view_->Owner()) {
    for (std::string& name : environment->Events().Names("Environment.")) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

// --- Knobs and objects ------------------------------------------------------------------------

void Engine::Reset() {
  // The queued work, the queue window, the owner thread and the ticket counter outlive a Reset, so
  // tickets keep rising across tests.
  knobs_ = Knobs();
  record_ = Record();
  {
    const std::lock_guard lock(log_lock_);
    calls_.clear();
    unanswered_.clear();
  }
  environments_.clear();
  controllers_.clear();
  view_.reset();
  raised_.clear();
  // The next started navigation gets id 1 again.
  navigation_id_ = 0;
}

void Engine::FailEnvironment(HRESULT hr, bool atCall) {
  knobs_.environmentFailure = hr;
  knobs_.environmentFailsAtCall = atCall;
}

void Engine::ExitBrowserOnClose(bool exit, unsigned delayMs) {
  knobs_.exitOnClose = exit;
  knobs_.exitDelayMs = delayMs;
}

void Engine::SetPrintResult(HRESULT hr, COREWEBVIEW2_PRINT_STATUS status) {
  knobs_.printResult = hr;
  knobs_.printStatus = status;
}

void Engine::Adopt(ComPtr<Environment> environment) {
  environments_.push_back(std::move(environment));
}

void Engine::Adopt(ComPtr<Controller> controller) {
  controllers_.push_back(std::move(controller));
}

void Engine::Adopt(ComPtr<WebView> view) {
  // Replaces the current view, which the engine then stops holding.
  view_ = std::move(view);
}

// --- The queue --------------------------------------------------------------------------------

UINT_PTR Engine::Queue(std::function<void()> work) {
  if (queue_window_ == nullptr) queue_window_ = CreateQueueWindow();
  // Ids start at 1 and only rise, so a posted id never meets a live timer's id.
  const UINT_PTR id = next_timer_++;
  queued_[id] = std::move(work);
  return id;
}

void Engine::Post(std::function<void()> work, unsigned delayMs) {
  const UINT_PTR id = Queue(std::move(work));
  if (delayMs == 0) {
    // Runs when the loop next dispatches, after messages already waiting.
    PostMessageW(queue_window_, kRunQueued, id, 0);
  } else {
    // With no timer procedure, WM_TIMER comes to the queue window with the id in wParam.
    SetTimer(queue_window_, id, delayMs, nullptr);
  }
}

void Engine::SendFromOutside(std::function<void()> work, unsigned delayMs) {
  const UINT_PTR id = Queue(std::move(work));
  const HWND window = queue_window_;
  std::thread([window, id, delayMs] {
    Sleep(delayMs);
    // Returns without waiting for the owning thread, so the helper thread ends right away.
    SendNotifyMessageW(window, kRunQueued, id, 0);
  }).detach();
}

void Engine::RunQueued(UINT_PTR timer) {
  const auto found = queued_.find(timer);
  // An unknown or already-run id does nothing.
  if (found == queued_.end()) return;
  // Moved out and erased before running, so work that queues more does not touch the entry being
  // run.
  const std::function<void()> work = std::move(found->second);
  queued_.erase(found);
  work();
}

bool Engine::PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    // Wakes on any input or at the deadline. The messages are then drained below whatever woke it.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Left for the loop that waits for it.
        PostQuitMessage(static_cast<int>(message.wParam));
        return done();
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

void Engine::Pump(unsigned ms) {
  // done never holds, so this always runs messages for the full ms and returns false.
  PumpUntil([] { return false; }, ms);
}

// --- Raised events ----------------------------------------------------------------------------

Outcome Engine::Remember(ComPtr<IUnknown> keep, RaisedArgs* args, int handlersCalled) {
  // Marks the end of the handler calls before the outcome is read.
  args->HandlersReturned();
  const int ticket = next_ticket_++;
  // keep holds a reference to the arguments, so the raw args pointer stays valid until Reset
  // clears raised_.
  raised_[ticket] = Raised{std::move(keep), args, handlersCalled};
  return OutcomeOf(ticket);
}

Outcome Engine::OutcomeOf(int ticket) const {
  Outcome outcome;
  outcome.ticket = ticket;
  const auto found = raised_.find(ticket);
  // An unknown ticket gives an Outcome holding only the ticket.
  if (found == raised_.end()) return outcome;
  outcome.handlersCalled = found->second.handlersCalled;
  found->second.args->Read(outcome);
  return outcome;
}

bool Engine::AwaitDeferral(int ticket, unsigned timeoutMs) {
  const auto found = raised_.find(ticket);
  if (found == raised_.end()) return false;
  const RaisedArgs* args = found->second.args;
  // Returns false at once when no handler took a deferral.
  if (!args->DeferralTaken()) return false;
  return PumpUntil([args] { return args->DeferralsCompleted(); }, timeoutMs);
}

}  // namespace tavrin::standin
