// The stand-in engine's one state in the process: the knobs a test set, the
// record of what the host did, the objects made for it, the events raised
// with their arguments, and the thread's queue that completes calls later,
// as the runtime completes them from the thread's message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "com_object.h"
#include "standin_control.h"

namespace tavrin::standin {

class Controller;
class Environment;
class RaisedArgs;
class WebView;

struct Knobs {
  std::optional<HRESULT> environmentFailure;
  bool environmentFailsAtCall = false;
  std::optional<HRESULT> controllerFailure;
  bool withoutWebView = false;
  UINT32 browserProcessId = 0;
  bool exitOnClose = false;
  unsigned exitDelayMs = 0;
  HRESULT printResult = S_OK;
  COREWEBVIEW2_PRINT_STATUS printStatus = COREWEBVIEW2_PRINT_STATUS_SUCCEEDED;
  bool canGoBack = false;
  std::string source = "about:blank";
  std::vector<Cookie> cookies;
};

struct Record {
  std::vector<EnvironmentCall> environments;
  std::vector<Navigation> navigations;
  std::vector<Script> scripts;
  std::vector<ResourceFilter> filters;
  std::vector<std::string> postedJson;
  std::vector<PrintCall> prints;
  int browserExits = 0;
};

class Engine final : public StandInEngine {
 public:
  // Notes a call of the host ("Object.Method details"). The engine's objects
  // belong to the thread that made the environment: a call from another
  // thread is refused (false), and answered RPC_E_WRONG_THREAD as the
  // runtime answers it.
  bool Enter(const std::string& call);
  HRESULT NotImplementedCall(const char* method);
  // The thread the objects belong to from now on.
  void Own();

  // Runs work on the owning thread's message loop, after delayMs.
  void Post(std::function<void()> work, unsigned delayMs = 0);
  // Runs work on the owning thread after delayMs, as news from outside it
  // (the browser process): sent in by another thread, so that every wait
  // that lets sent messages in delivers it. Wine's CoWaitForMultipleHandles
  // dispatches sent messages but no posted ones.
  void SendFromOutside(std::function<void()> work, unsigned delayMs);

  Knobs& knobs() { return knobs_; }
  Record& record() { return record_; }
  void Adopt(ComPtr<Environment> environment);
  void Adopt(ComPtr<Controller> controller);
  // The web view events are raised on from now on.
  void Adopt(ComPtr<WebView> view);
  // The id of a navigation raised now.
  UINT64 NextNavigationId() { return ++navigation_id_; }

  // --- StandInEngine ------------------------------------------------------------------
  void Reset() override;
  void FailEnvironment(HRESULT hr, bool atCall) override;
  void FailController(HRESULT hr) override { knobs_.controllerFailure = hr; }
  void ControllersWithoutWebView(bool without) override { knobs_.withoutWebView = without; }
  void SetBrowserProcessId(UINT32 id) override { knobs_.browserProcessId = id; }
  void ExitBrowserOnClose(bool exit, unsigned delayMs) override;
  void SetPrintResult(HRESULT hr, COREWEBVIEW2_PRINT_STATUS status) override;
  void SetCanGoBack(bool canGoBack) override { knobs_.canGoBack = canGoBack; }
  void SetSource(const std::string& uri) override { knobs_.source = uri; }
  void AddCookie(const Cookie& cookie) override { knobs_.cookies.push_back(cookie); }

  std::vector<std::string> Calls() const override;
  std::vector<std::string> UnansweredCalls() const override;
  std::vector<EnvironmentCall> Environments() const override { return record_.environments; }
  std::vector<ControllerState> Controllers() const override;
  std::vector<std::string> SettingsPut() const override;
  std::vector<Navigation> Navigations() const override { return record_.navigations; }
  std::vector<Script> Scripts() const override { return record_.scripts; }
  std::vector<ResourceFilter> Filters() const override { return record_.filters; }
  std::vector<std::string> PostedJson() const override { return record_.postedJson; }
  std::vector<std::string> Handlers() const override;
  std::vector<PrintCall> Prints() const override { return record_.prints; }
  int BrowserExitsDelivered() const override { return record_.browserExits; }

  Outcome RaiseNavigationStarting(const NavigationStart& start) override;
  Outcome RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS error) override;
  Outcome RaiseContentLoading(bool errorPage) override;
  Outcome RaiseWebMessage(const std::string& source, const std::string& json) override;
  int RaiseFrameCreated(const std::string& name) override;
  Outcome RaiseFrameWebMessage(int frame, const std::string& source,
                               const std::string& json) override;
  Outcome RaiseNewWindowRequested(const std::string& uri, bool userInitiated) override;
  Outcome RaisePermissionRequested(const std::string& uri, COREWEBVIEW2_PERMISSION_KIND kind,
                                   bool userInitiated) override;
  Outcome RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                             COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exitCode) override;
  Outcome RaiseWebResourceRequested(const ResourceRequest& request) override;
  Outcome RaiseDownloadStarting(const std::string& uri) override;
  Outcome OutcomeOf(int ticket) const override;
  bool AwaitDeferral(int ticket, unsigned timeoutMs) override;
  void Pump(unsigned ms) override;

  // Runs the queued work whose time has come (the queue window's part).
  void RunQueued(UINT_PTR timer);

 private:
  struct Raised {
    ComPtr<IUnknown> keep;
    RaisedArgs* args = nullptr;
    int handlersCalled = 0;
  };

  // Keeps the arguments of an event its handlers ran for, under a ticket.
  template <class Args>
  Outcome Track(ComPtr<Args> args, int handlersCalled) {
    RaisedArgs* raised = args.get();
    return Remember(ComPtr<IUnknown>(args.release()), raised, handlersCalled);
  }
  Outcome Remember(ComPtr<IUnknown> keep, RaisedArgs* args, int handlersCalled);
  // Runs the thread's messages until done() or timeoutMs passed.
  bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs);

  Knobs knobs_;
  Record record_;
  mutable std::mutex log_lock_;
  std::vector<std::string> calls_;
  std::vector<std::string> unanswered_;
  DWORD owner_ = 0;

  std::vector<ComPtr<Environment>> environments_;
  std::vector<ComPtr<Controller>> controllers_;
  ComPtr<WebView> view_;
  std::map<int, Raised> raised_;
  int next_ticket_ = 1;
  UINT64 navigation_id_ = 0;

  // Queues work for the queue window under a new id.
  UINT_PTR Queue(std::function<void()> work);

  HWND queue_window_ = nullptr;
  std::map<UINT_PTR, std::function<void()>> queued_;
  UINT_PTR next_timer_ = 1;
};

Engine& TheEngine();

// A text for the record: at most a line's worth of it.
std::string Brief(const std::string& text);

}  // namespace tavrin::standin
