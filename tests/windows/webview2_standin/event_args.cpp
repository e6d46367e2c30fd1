/*
 * Implements the COM side of the event argument objects that tests raise toward the host, along
 * with deferrals and the download operation. Every interface method first logs itself through
 * Engine::Enter and returns RPC_E_WRONG_THREAD when Enter fails. Setters go through
 * RaisedArgs::MayChange. Once an args object is over, a late write is reported through
 * NotImplementedCall and dropped, yet the setter still returns S_OK. After the handlers have run,
 * each Read override copies the host's answers, plus deferral state from ReadDeferral, into an
 * Outcome for the test to check.
 */
#include "event_args.h"

#include <nlohmann/json.hpp>

#include "engine.h"

namespace tavrin::standin {

namespace {

// Writes a bool as exactly TRUE or FALSE; a null out pointer gives E_POINTER and nothing is
// written.
HRESULT GiveFlag(bool value, BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = value ? TRUE : FALSE;
  return S_OK;
}

// Same contract as GiveFlag for values copied unchanged, such as ids, kinds and states.
template <class Value>
HRESULT GiveValue(Value value, Value* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace

// --- Deferrals ------------------------------------------------------------------------------

HRESULT RaisedArgs::GiveDeferral(IUnknown* object, ICoreWebView2Deferral** deferral) {
  // A null out pointer is rejected before the lateness check, so it is never logged as late.
  if (deferral == nullptr) return E_POINTER;
  // Once the event is over, asking for a deferral is logged as late and refused with
  // ERROR_INVALID_STATE, and no deferral is counted.
  if (over_) {
    TheEngine().NotImplementedCall("late: GetDeferral after the event was over");
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  // The count rises before the deferral is made. The deferral holds a share of the args' COM
  // object and a pointer back to this RaisedArgs, so its Complete can reach it.
  ++deferrals_taken_;
  return GiveOut(Make<Deferral>(Share(object), this).get(), deferral);
}

// True while the event runs. After that it logs the attempt, e.g. late:
// NavigationStarting.put_Cancel 1 after the event was over, and returns false so the caller drops
// the write.
bool RaisedArgs::MayChange(const std::string& what) const {
  if (!over_) return true;
  TheEngine().NotImplementedCall(("late: " + what + " after the event was over").c_str());
  return false;
}

HRESULT Deferral::Complete() {
  if (!TheEngine().Enter("Deferral.Complete")) return RPC_E_WRONG_THREAD;
  // A second Complete is refused and does not notify the args again.
  if (completed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // Marked before DeferralCompleted runs, so a Complete reached from inside that notice is refused
  // as well.
  completed_ = true;
  args_->DeferralCompleted();
  return S_OK;
}

// --- NavigationStarting ---------------------------------------------------------------------

NavigationStartingArgs::NavigationStartingArgs(const NavigationStart& start, UINT64 id)
    : start_(start), id_(id), headers_(Make<RequestHeaders>(start.headers)) {}

// Headers come from headers_, so edits the host made through get_RequestHeaders show in the
// outcome; the URI is the one the navigation started with.
void NavigationStartingArgs::Read(Outcome& outcome) const {
  ReadDeferral(outcome);
  outcome.cancel = cancel_;
  outcome.requestUri = start_.uri;
  outcome.requestHeaders = headers_->All();
}

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
  if (!TheEngine().Enter("NavigationStarting.get_Uri")) return RPC_E_WRONG_THREAD;
  return GiveOutText(start_.uri, uri);
}

HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* userInitiated) {
  if (!TheEngine().Enter("NavigationStarting.get_IsUserInitiated")) return RPC_E_WRONG_THREAD;
  return GiveFlag(start_.userInitiated, userInitiated);
}

HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* redirected) {
  if (!TheEngine().Enter("NavigationStarting.get_IsRedirected")) return RPC_E_WRONG_THREAD;
  return GiveFlag(start_.redirected, redirected);
}

HRESULT NavigationStartingArgs::get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) {
  if (!TheEngine().Enter("NavigationStarting.get_RequestHeaders")) return RPC_E_WRONG_THREAD;
  return GiveOut(headers_.get(), headers);
}

HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) {
  if (!TheEngine().Enter("NavigationStarting.get_Cancel")) return RPC_E_WRONG_THREAD;
  return GiveFlag(cancel_, cancel);
}

HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
  // The log carries the BOOL as a number, e.g. put_Cancel 1. Any nonzero BOOL is stored as true
  // and reads back as TRUE.
  const std::string call = "NavigationStarting.put_Cancel " + std::to_string(cancel);
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  if (MayChange(call)) cancel_ = cancel != FALSE;
  return S_OK;
}

HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) {
  if (!TheEngine().Enter("NavigationStarting.get_NavigationId")) return RPC_E_WRONG_THREAD;
  return GiveValue(id_, id);
}

// --- NavigationCompleted, ContentLoading ------------------------------------------------------

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* success) {
  if (!TheEngine().Enter("NavigationCompleted.get_IsSuccess")) return RPC_E_WRONG_THREAD;
  return GiveFlag(success_, success);
}

HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
  if (!TheEngine().Enter("NavigationCompleted.get_WebErrorStatus")) return RPC_E_WRONG_THREAD;
  return GiveValue(error_, status);
}

HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* id) {
  if (!TheEngine().Enter("NavigationCompleted.get_NavigationId")) return RPC_E_WRONG_THREAD;
  return GiveValue(id_, id);
}

HRESULT NavigationCompletedArgs::get_HttpStatusCode(int* status) {
  if (!TheEngine().Enter("NavigationCompleted.get_HttpStatusCode")) return RPC_E_WRONG_THREAD;
  // The runtime gives 0 when no HTTP answer came.
  return GiveValue(success_ ? 200 : 0, status);
}

HRESULT ContentLoadingArgs::get_IsErrorPage(BOOL* errorPage) {
  if (!TheEngine().Enter("ContentLoading.get_IsErrorPage")) return RPC_E_WRONG_THREAD;
  return GiveFlag(error_page_, errorPage);
}

HRESULT ContentLoadingArgs::get_NavigationId(UINT64* id) {
  if (!TheEngine().Enter("ContentLoading.get_NavigationId")) return RPC_E_WRONG_THREAD;
  return GiveValue(id_, id);
}

// --- WebMessageReceived ---------------------------------------------------------------------

HRESULT WebMessageArgs::get_Source(LPWSTR* source) {
  if (!TheEngine().Enter("WebMessageReceived.get_Source")) return RPC_E_WRONG_THREAD;
  return GiveOutText(source_, source);
}

HRESULT WebMessageArgs::get_WebMessageAsJson(LPWSTR* json) {
  if (!TheEngine().Enter("WebMessageReceived.get_WebMessageAsJson")) return RPC_E_WRONG_THREAD;
  return GiveOutText(json_, json);
}

// Only a message the page posted as a string is one; anything else fails
// as the runtime fails it.
HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* message) {
  if (!TheEngine().Enter("WebMessageReceived.TryGetWebMessageAsString")) {
    return RPC_E_WRONG_THREAD;
  }
  // The out pointer is cleared right after this check, so every failure below leaves it null.
  if (message == nullptr) return E_POINTER;
  *message = nullptr;
  // With exceptions off, invalid JSON parses to a discarded value, which is not a string. So a
  // quoted "hi" gives hi, while 42, {"a":1} or broken text give E_INVALIDARG.
  const nlohmann::json value = nlohmann::json::parse(json_, nullptr, false);
  if (!value.is_string()) return E_INVALIDARG;
  return GiveOutText(value.get<std::string>(), message);
}

// --- NewWindowRequested ---------------------------------------------------------------------

void NewWindowArgs::Read(Outcome& outcome) const {
  ReadDeferral(outcome);
  outcome.handled = handled_;
  // Records only whether new_window_ holds a window, not which one.
  outcome.newWindowSet = new_window_ != nullptr;
  outcome.requestUri = uri_;
}

HRESULT NewWindowArgs::get_Uri(LPWSTR* uri) {
  if (!TheEngine().Enter("NewWindowRequested.get_Uri")) return RPC_E_WRONG_THREAD;
  return GiveOutText(uri_, uri);
}

HRESULT NewWindowArgs::put_NewWindow(ICoreWebView2* newWindow) {
  const std::string call = "NewWindowRequested.put_NewWindow";
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  // A late put is dropped, so the outcome keeps whatever window was set while the event ran.
  if (MayChange(call)) new_window_ = Share(newWindow);
  return S_OK;
}

HRESULT NewWindowArgs::get_NewWindow(ICoreWebView2** newWindow) {
  if (!TheEngine().Enter("NewWindowRequested.get_NewWindow")) return RPC_E_WRONG_THREAD;
  return GiveOut(new_window_.get(), newWindow);
}

HRESULT NewWindowArgs::put_Handled(BOOL handled) {
  const std::string call = "NewWindowRequested.put_Handled " + std::to_string(handled);
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  if (MayChange(call)) handled_ = handled != FALSE;
  return S_OK;
}

HRESULT NewWindowArgs::get_Handled(BOOL* handled) {
  if (!TheEngine().Enter("NewWindowRequested.get_Handled")) return RPC_E_WRONG_THREAD;
  return GiveFlag(handled_, handled);
}

HRESULT NewWindowArgs::get_IsUserInitiated(BOOL* userInitiated) {
  if (!TheEngine().Enter("NewWindowRequested.get_IsUserInitiated")) return RPC_E_WRONG_THREAD;
  return GiveFlag(user_initiated_, userInitiated);
}

HRESULT NewWindowArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  if (!TheEngine().Enter("NewWindowRequested.GetDeferral")) return RPC_E_WRONG_THREAD;
  // Passes itself as the COM object the deferral shares; the same pattern serves every GetDeferral
  // in this set.
  return GiveDeferral(this, deferral);
}

// --- PermissionRequested --------------------------------------------------------------------

void PermissionArgs::Read(Outcome& outcome) const {
  ReadDeferral(outcome);
  // The last state the host put while the event ran, or DEFAULT when it put none.
  outcome.permission = state_;
  outcome.requestUri = uri_;
}

HRESULT PermissionArgs::get_Uri(LPWSTR* uri) {
  if (!TheEngine().Enter("PermissionRequested.get_Uri")) return RPC_E_WRONG_THREAD;
  return GiveOutText(uri_, uri);
}

HRESULT PermissionArgs::get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) {
  if (!TheEngine().Enter("PermissionRequested.get_PermissionKind")) return RPC_E_WRONG_THREAD;
  return GiveValue(kind_, kind);
}

HRESULT PermissionArgs::get_IsUserInitiated(BOOL* userInitiated) {
  if (!TheEngine().Enter("PermissionRequested.get_IsUserInitiated")) return RPC_E_WRONG_THREAD;
  return GiveFlag(user_initiated_, userInitiated);
}

HRESULT PermissionArgs::get_State(COREWEBVIEW2_PERMISSION_STATE* state) {
  if (!TheEngine().Enter("PermissionRequested.get_State")) return RPC_E_WRONG_THREAD;
  return GiveValue(state_, state);
}

HRESULT PermissionArgs::put_State(COREWEBVIEW2_PERMISSION_STATE state) {
  const std::string call = "PermissionRequested.put_State " + std::to_string(state);
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  if (MayChange(call)) state_ = state;
  return S_OK;
}

HRESULT PermissionArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  if (!TheEngine().Enter("PermissionRequested.GetDeferral")) return RPC_E_WRONG_THREAD;
  return GiveDeferral(this, deferral);
}

// --- ProcessFailed --------------------------------------------------------------------------

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  if (!TheEngine().Enter("ProcessFailed.get_ProcessFailedKind")) return RPC_E_WRONG_THREAD;
  return GiveValue(kind_, kind);
}

HRESULT ProcessFailedArgs::get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) {
  if (!TheEngine().Enter("ProcessFailed.get_Reason")) return RPC_E_WRONG_THREAD;
  return GiveValue(reason_, reason);
}

HRESULT ProcessFailedArgs::get_ExitCode(int* exitCode) {
  if (!TheEngine().Enter("ProcessFailed.get_ExitCode")) return RPC_E_WRONG_THREAD;
  return GiveValue(exit_code_, exitCode);
}

HRESULT ProcessFailedArgs::get_ProcessDescription(LPWSTR* description) {
  if (!TheEngine().Enter("ProcessFailed.get_ProcessDescription")) return RPC_E_WRONG_THREAD;
  // No description is kept, so this always gives empty text.
  return GiveOutText("", description);
}

// --- WebResourceRequested -------------------------------------------------------------------

WebResourceRequestedArgs::WebResourceRequestedArgs(const ResourceRequest& request)
    : request_(Make<WebResourceRequest>(request.uri, request.method,
                                        request.body.empty() ? nullptr : StreamOf(request.body),
                                        request.headers)),
      context_(request.context),
      source_kind_(request.sourceKind) {}

void WebResourceRequestedArgs::Read(Outcome& outcome) const {
  ReadDeferral(outcome);
  // A response shows in the outcome only if the host put one. The request fields are read from
  // request_ now, so changes made through get_Request are what the test sees.
  if (response_) outcome.response = ReadResponse(response_.get());
  outcome.requestUri = request_->Uri();
  outcome.requestMethod = request_->Method();
  outcome.requestHeaders = request_->HeadersNow();
}

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  if (!TheEngine().Enter("WebResourceRequested.get_Request")) return RPC_E_WRONG_THREAD;
  return GiveOut(request_.get(), request);
}

HRESULT WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  if (!TheEngine().Enter("WebResourceRequested.get_Response")) return RPC_E_WRONG_THREAD;
  return GiveOut(response_.get(), response);
}

HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  const std::string call = "WebResourceRequested.put_Response";
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  // Late puts are dropped, leaving the response as it stood when the event ended.
  if (MayChange(call)) response_ = Share(response);
  return S_OK;
}

HRESULT WebResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  if (!TheEngine().Enter("WebResourceRequested.GetDeferral")) return RPC_E_WRONG_THREAD;
  return GiveDeferral(this, deferral);
}

HRESULT WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  if (!TheEngine().Enter("WebResourceRequested.get_ResourceContext")) return RPC_E_WRONG_THREAD;
  return GiveValue(context_, context);
}

HRESULT WebResourceRequestedArgs::get_RequestedSourceKind(
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* kind) {
  if (!TheEngine().Enter("WebResourceRequested.get_RequestedSourceKind")) {
    return RPC_E_WRONG_THREAD;
  }
  return GiveValue(source_kind_, kind);
}

// --- DownloadStarting -----------------------------------------------------------------------

HRESULT DownloadOperation::get_Uri(LPWSTR* uri) {
  if (!TheEngine().Enter("DownloadOperation.get_Uri")) return RPC_E_WRONG_THREAD;
  return GiveOutText(uri_, uri);
}

HRESULT DownloadOperation::Cancel() {
  if (!TheEngine().Enter("DownloadOperation.Cancel")) return RPC_E_WRONG_THREAD;
  // Unlike the args' setters this skips MayChange, so a cancel through the operation counts even
  // after the event is over.
  cancelled_ = true;
  return S_OK;
}

void DownloadStartingArgs::Read(Outcome& outcome) const {
  ReadDeferral(outcome);
  // A cancel from either side counts: put_Cancel on the args or Cancel on the operation.
  outcome.cancel = cancel_ || operation_->Cancelled();
  outcome.handled = handled_;
}

HRESULT DownloadStartingArgs::get_DownloadOperation(ICoreWebView2DownloadOperation** operation) {
  if (!TheEngine().Enter("DownloadStarting.get_DownloadOperation")) return RPC_E_WRONG_THREAD;
  return GiveOut(operation_.get(), operation);
}

HRESULT DownloadStartingArgs::get_Cancel(BOOL* cancel) {
  if (!TheEngine().Enter("DownloadStarting.get_Cancel")) return RPC_E_WRONG_THREAD;
  // Reports only the args' own flag; a cancel made through the operation shows in Read, not here.
  return GiveFlag(cancel_, cancel);
}

HRESULT DownloadStartingArgs::put_Cancel(BOOL cancel) {
  const std::string call = "DownloadStarting.put_Cancel " + std::to_string(cancel);
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  if (MayChange(call)) cancel_ = cancel != FALSE;
  return S_OK;
}

HRESULT DownloadStartingArgs::get_ResultFilePath(LPWSTR* path) {
  if (!TheEngine().Enter("DownloadStarting.get_ResultFilePath")) return RPC_E_WRONG_THREAD;
  return GiveOutText(path_, path);
}

HRESULT DownloadStartingArgs::put_ResultFilePath(LPCWSTR path) {
  const std::string call = "DownloadStarting.put_ResultFilePath " + Utf8(path);
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  // Stored as UTF-8; path_ stays empty until the host puts a path.
  if (MayChange(call)) path_ = Utf8(path);
  return S_OK;
}

HRESULT DownloadStartingArgs::get_Handled(BOOL* handled) {
  if (!TheEngine().Enter("DownloadStarting.get_Handled")) return RPC_E_WRONG_THREAD;
  return GiveFlag(handled_, handled);
}

HRESULT DownloadStartingArgs::put_Handled(BOOL handled) {
  const std::string call = "DownloadStarting.put_Handled " + std::to_string(handled);
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  if (MayChange(call)) handled_ = handled != FALSE;
  return S_OK;
}

HRESULT DownloadStartingArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  if (!TheEngine().Enter("DownloadStarting.GetDeferral")) return RPC_E_WRONG_THREAD;
  return GiveDeferral(this, deferral);
}

// --- FrameCreated, BrowserProcessExited -------------------------------------------------------

HRESULT FrameCreatedArgs::get_Frame(ICoreWebView2Frame** frame) {
  if (!TheEngine().Enter("FrameCreated.get_Frame")) return RPC_E_WRONG_THREAD;
  return GiveOut(frame_.get(), frame);
}

HRESULT BrowserExitedArgs::get_BrowserProcessExitKind(
    COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) {
  if (!TheEngine().Enter("BrowserProcessExited.get_BrowserProcessExitKind")) {
    return RPC_E_WRONG_THREAD;
  }
  // Every exit is reported as normal; only the process id varies.
  return GiveValue(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL, kind);
}

HRESULT BrowserExitedArgs::get_BrowserProcessId(UINT32* id) {
  if (!TheEngine().Enter("BrowserProcessExited.get_BrowserProcessId")) return RPC_E_WRONG_THREAD;
  return GiveValue(process_id_, id);
}

}  // namespace tavrin::standin
