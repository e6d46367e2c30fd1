// The arguments of the events a test raises: what the runtime tells the
// host of each event, and what the host may answer on them.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <string>

#include "com_object.h"
#include "raised_args.h"
#include "web_resource.h"

namespace tavrin::standin {

// Arguments of NavigationStarting: the start as the test gave it, a headers object the host may
// edit, and the host's cancel answer.
class NavigationStartingArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs>,
                                     public RaisedArgs {
 public:
  // The id given here is what get_NavigationId hands back.
  NavigationStartingArgs(const NavigationStart& start, UINT64 id);
  void Read(Outcome& outcome) const override;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* userInitiated) override;
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override;
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

 private:
  // Held by value, so the test's NavigationStart need not outlive the args.
  NavigationStart start_;
  UINT64 id_;
  // Built from start.headers; Read takes headers from here, so host edits are what the outcome
  // shows.
  ComPtr<RequestHeaders> headers_;
  // False until the host puts a cancel while the event runs.
  bool cancel_ = false;
};

// NavigationCompleted: the host cannot answer anything, so Read reports only deferral state.
class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs2>,
                                      public RaisedArgs {
 public:
  NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS error, UINT64 id)
      : success_(success), error_(error), id_(id) {}
  void Read(Outcome& outcome) const override { ReadDeferral(outcome); }

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override;

 private:
  // Also decides get_HttpStatusCode: 200 when true, 0 when false.
  bool success_;
  COREWEBVIEW2_WEB_ERROR_STATUS error_;
  UINT64 id_;
};

// ContentLoading: read-only for the host, like NavigationCompleted.
class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs>,
                                 public RaisedArgs {
 public:
  ContentLoadingArgs(bool errorPage, UINT64 id) : error_page_(errorPage), id_(id) {}
  void Read(Outcome& outcome) const override { ReadDeferral(outcome); }

  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* errorPage) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

 private:
  bool error_page_;
  UINT64 id_;
};

// WebMessageReceived: the source and the message as JSON text, kept as given.
class WebMessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs>,
                             public RaisedArgs {
 public:
  WebMessageArgs(std::string source, std::string json)
      : source_(std::move(source)), json_(std::move(json)) {}
  void Read(Outcome& outcome) const override { ReadDeferral(outcome); }

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override;

 private:
  std::string source_;
  // Given out as is by get_WebMessageAsJson and parsed afresh on every TryGetWebMessageAsString.
  std::string json_;
};

// NewWindowRequested: the host may mark it handled, set a window, or take a deferral.
class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs>,
                            public RaisedArgs {
 public:
  NewWindowArgs(std::string uri, bool userInitiated)
      : uri_(std::move(uri)), user_initiated_(userInitiated) {}
  void Read(Outcome& outcome) const override;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) override;
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* userInitiated) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;

 private:
  std::string uri_;
  bool user_initiated_;
  bool handled_ = false;
  // Empty until the host puts a window; Read reports only whether one is set.
  ComPtr<ICoreWebView2> new_window_;
};

// PermissionRequested: the host answers by putting a state, possibly under a deferral.
class PermissionArgs final : public ComObject<ICoreWebView2PermissionRequestedEventArgs>,
                             public RaisedArgs {
 public:
  PermissionArgs(std::string uri, COREWEBVIEW2_PERMISSION_KIND kind, bool userInitiated)
      : uri_(std::move(uri)), kind_(kind), user_initiated_(userInitiated) {}
  void Read(Outcome& outcome) const override;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* userInitiated) override;
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) override;
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;

 private:
  std::string uri_;
  COREWEBVIEW2_PERMISSION_KIND kind_;
  bool user_initiated_;
  // Starts at DEFAULT, which is what Read reports when the host puts nothing.
  COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

// ProcessFailed: kind, reason and exit code as the test gave them; no description is kept.
class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs2>,
                                public RaisedArgs {
 public:
  ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                    COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exitCode)
      : kind_(kind), reason_(reason), exit_code_(exitCode) {}
  void Read(Outcome& outcome) const override { ReadDeferral(outcome); }

  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override;
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* exitCode) override;
  HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* description) override;

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
  int exit_code_;
};

// WebResourceRequested: a request built from the test's ResourceRequest, and the response the host
// may put.
class WebResourceRequestedArgs final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs2>,
      public RaisedArgs {
 public:
  explicit WebResourceRequestedArgs(const ResourceRequest& request);
  void Read(Outcome& outcome) const override;

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;
  HRESULT STDMETHODCALLTYPE
  get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* kind) override;

 private:
  // Held as the concrete type so Read can use Uri, Method and HeadersNow instead of the COM
  // getters.
  ComPtr<WebResourceRequest> request_;
  // Empty until the host puts a response.
  ComPtr<ICoreWebView2WebResourceResponse> response_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kind_;
};

// Not a RaisedArgs, so it has no deferral or Read of its own; DownloadStartingArgs reads its
// cancel flag.
class DownloadOperation final : public ComObject<ICoreWebView2DownloadOperation> {
 public:
  explicit DownloadOperation(std::string uri) : uri_(std::move(uri)) {}
  bool Cancelled() const { return cancelled_; }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Cancel() override;

 private:
  std::string uri_;
  // Set by Cancel and never cleared.
  bool cancelled_ = false;
};

// DownloadStarting: the host may cancel, mark handled, set a result path or take a deferral.
class DownloadStartingArgs final : public ComObject<ICoreWebView2DownloadStartingEventArgs>,
                                   public RaisedArgs {
 public:
  explicit DownloadStartingArgs(const std::string& uri)
      : operation_(Make<DownloadOperation>(uri)) {}
  void Read(Outcome& outcome) const override;

  HRESULT STDMETHODCALLTYPE
  get_DownloadOperation(ICoreWebView2DownloadOperation** operation) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override;
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;

 private:
  // Made in the constructor from the download's URI; Read merges its cancel flag with cancel_.
  ComPtr<DownloadOperation> operation_;
  bool cancel_ = false;
  bool handled_ = false;
  // Empty until the host puts a path.
  std::string path_;
};

// FrameCreated: only hands out the frame it was made with.
class FrameCreatedArgs final : public ComObject<ICoreWebView2FrameCreatedEventArgs>,
                               public RaisedArgs {
 public:
  explicit FrameCreatedArgs(ComPtr<ICoreWebView2Frame> frame) : frame_(std::move(frame)) {}
  void Read(Outcome& outcome) const override { ReadDeferral(outcome); }

  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override;

 private:
  ComPtr<ICoreWebView2Frame> frame_;
};

// BrowserProcessExited: not a RaisedArgs, so it has no deferral and no Read, and its exit kind is
// always normal.
class BrowserExitedArgs final : public ComObject<ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  explicit BrowserExitedArgs(UINT32 processId) : process_id_(processId) {}

  HRESULT STDMETHODCALLTYPE
  get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override;

 private:
  UINT32 process_id_;
};

}  // namespace tavrin::standin
