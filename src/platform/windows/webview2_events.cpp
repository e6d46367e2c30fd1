// The view's events, each mapped to what the host does about it:
// navigations and their ends, the pages' messages, new windows, permissions,
// downloads, the page process failing, and the engine's own ways out
// (external programs, closing the window).
#include <windows.h>

#include <memory>
#include <string>

#include "platform/windows/text_conversion.h"
#include "platform/windows/webview2_host.h"

namespace tavrin::platform::WebView::webview2 {

using platform::webview2::MakeHandler;
using platform::webview2::QueryAs;
using platform::webview2::ReadString;
using platform::webview2::Share;

namespace {

// Adds handler fn of HandlerInterface to view's event, and keeps how it is
// taken off again.
template <typename HandlerInterface, typename View, typename Fn>
void Listen(HostState& state, View* view, const IID& iid,
            HRESULT (STDMETHODCALLTYPE View::*add)(HandlerInterface*, EventRegistrationToken*),
            HRESULT (STDMETHODCALLTYPE View::*remove)(EventRegistrationToken), Fn fn) {
  if (!view) return;
  auto handler = MakeHandler<HandlerInterface>(iid, std::move(fn));
  EventRegistrationToken token{};
  if (FAILED((view->*add)(handler.get(), &token))) return;
  state.removeHandlers.push_back(
      [kept = std::shared_ptr<View>(Share(view).release(), [](View* v) { v->Release(); }), remove,
       token] { ((*kept).*remove)(token); });
}

NavigationError ErrorOf(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED:
      return NavigationError::kCanceled;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return NavigationError::kCertificate;
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return NavigationError::kNetwork;
    default:
      return NavigationError::kOther;
  }
}

// A navigation decided before the window's policy was in force: the engine
// cannot hold it, so it was stopped, and going on starts it again.
class RestartedNavigation final : public EngineNavigation {
 public:
  RestartedNavigation(HostState& state, std::string uri, bool userGesture)
      : EngineNavigation(std::move(uri), userGesture),
        state_(state),
        generation_(state.generation) {}
  void Go() override {
    if (generation_.expired() || !state_.view) return;
    state_.view->Navigate(WideFromUtf8(Uri()).c_str());
  }
  void Refuse() override {}

 private:
  HostState& state_;
  std::weak_ptr<int> generation_;
};

HRESULT OnNavigationStarting(HostState& state, ICoreWebView2NavigationStartingEventArgs* args) {
  const std::string uri = Utf8FromWide(ReadString([&](LPWSTR* out) { return args->get_Uri(out); }));
  BOOL user = FALSE;
  args->get_IsUserInitiated(&user);
  // The request for this address, when it comes, is the main frame's
  // document (a redirect announces its target the same way).
  state.announcedMainDocument = uri;
  state.startedUri = uri;
  const NavigationAnswer answer =
      state.host.DecideNavigation(std::make_unique<RestartedNavigation>(state, uri, user));
  // Local files and other programs' schemes never load in the main frame
  // (the program's own reload link is decided above, and goes nowhere).
  if (answer != NavigationAnswer::kGo || !IsPageLoadableScheme(uri)) {
    state.announcedMainDocument.clear();
    args->put_Cancel(TRUE);
  }
  return S_OK;
}

// A nested frame goes only where pages may load from: never to a local file
// or another program's scheme.
HRESULT OnFrameNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  const std::string uri = Utf8FromWide(ReadString([&](LPWSTR* out) { return args->get_Uri(out); }));
  if (!IsPageLoadableScheme(uri)) args->put_Cancel(TRUE);
  return S_OK;
}

HRESULT OnContentLoading(HostState& state) {
  state.host.PageCommitted();
  return S_OK;
}

// Once the offline page is shown for the address, reloading tries it again.
void ShowOfflinePage(HostState& state, const std::string& uri) {
  const std::string& page = state.host.OfflinePage();
  if (!state.view || page.empty() || uri.empty()) return;
  state.programDocument = {uri, page};
  state.view->Navigate(WideFromUtf8(uri).c_str());
}

HRESULT OnNavigationCompleted(HostState& state, ICoreWebView2NavigationCompletedEventArgs* args) {
  WebView2Host& host = state.host;
  // Nothing loads before the host is up; the program's own page is no
  // navigation of the window's.
  if (host.Initializing() || host.LocalPageShown()) return S_OK;
  BOOL success = FALSE;
  args->get_IsSuccess(&success);
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (!success) args->get_WebErrorStatus(&status);
  const NavigationError error = success ? NavigationError::kNone : ErrorOf(status);
  // No network: the window's offline page instead of the engine's error page.
  if (error == NavigationError::kNetwork && !host.OfflinePage().empty()) {
    const std::string failed = state.startedUri;
    state.Later([&state, failed] { ShowOfflinePage(state, failed); });
  }
  if (host.onNavigationCompleted) host.onNavigationCompleted(success != FALSE, error);
  return S_OK;
}

// Only the main frame's page reaches the window: nested frames post through
// their own frame objects, which the host never listens to.
HRESULT OnWebMessage(HostState& state, ICoreWebView2WebMessageReceivedEventArgs* args) {
  WebView2Host& host = state.host;
  if (host.Initializing() || host.LocalPageShown() || !host.onWebMessage) return S_OK;
  LPWSTR raw = nullptr;
  std::wstring text;
  if (SUCCEEDED(args->TryGetWebMessageAsString(&raw)) && raw) {
    text = raw;
  } else {
    text = ReadString([&](LPWSTR* out) { return args->get_WebMessageAsJson(out); });
  }
  CoTaskMemFree(raw);
  host.onWebMessage(Utf8FromWide(text));
  return S_OK;
}

// No new window is ever opened: the host decides what the request leads to.
HRESULT OnNewWindow(HostState& state, ICoreWebView2NewWindowRequestedEventArgs* args) {
  args->put_Handled(TRUE);
  const std::string uri = Utf8FromWide(ReadString([&](LPWSTR* out) { return args->get_Uri(out); }));
  if (!uri.empty()) state.host.NewWindowRequested(uri);
  return S_OK;
}

// Camera and microphone by the window's rule; what reads the learner's
// clipboard or files, or saves files, never; the rest as the engine has it.
HRESULT OnPermission(HostState& state, ICoreWebView2PermissionRequestedEventArgs* args) {
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  args->get_PermissionKind(&kind);
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: {
      const std::string uri =
          Utf8FromWide(ReadString([&](LPWSTR* out) { return args->get_Uri(out); }));
      const bool allowed =
          !uri.empty() && state.host.mayCaptureMedia && state.host.mayCaptureMedia(uri);
      args->put_State(allowed ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                              : COREWEBVIEW2_PERMISSION_STATE_DENY);
      break;
    }
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ:
    case COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE:
    case COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS:
      args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
      break;
    default:
      break;
  }
  return S_OK;
}

// The player never saves a file.
HRESULT OnDownload(ICoreWebView2DownloadStartingEventArgs* args) {
  args->put_Cancel(TRUE);
  args->put_Handled(TRUE);
  return S_OK;
}

HRESULT OnProcessFailed(HostState& state, ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  args->get_ProcessFailedKind(&kind);
  WebView2Host& host = state.host;
  if (host.Initializing()) {
    host.AttemptCompleted(kFailed, "CreateControllerCallback");
    return S_OK;
  }
  if (host.Closed()) return S_OK;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: {
      COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
      if (auto args2 = QueryAs<ICoreWebView2ProcessFailedEventArgs2>(
              args, IID_ICoreWebView2ProcessFailedEventArgs2)) {
        args2->get_Reason(&reason);
      }
      host.PageProcessGone(reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY
                               ? ProcessGone::kWebProcessMemory
                               : ProcessGone::kWebProcessCrashed);
      break;
    }
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // Everything the pages loaded through is gone with it.
      host.PageProcessGone(ProcessGone::kNetworkProcess);
      break;
    default:
      // A frame's, the GPU's or a helper's process: the engine recovers.
      break;
  }
  return S_OK;
}

}  // namespace

void AddViewHandlers(HostState& state) {
  ICoreWebView2* view = state.view.get();
  Listen<ICoreWebView2NavigationStartingEventHandler>(
      state, view, IID_ICoreWebView2NavigationStartingEventHandler,
      &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
      [&state](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return OnNavigationStarting(state, args);
      });
  Listen<ICoreWebView2NavigationStartingEventHandler>(
      state, view, IID_ICoreWebView2NavigationStartingEventHandler,
      &ICoreWebView2::add_FrameNavigationStarting, &ICoreWebView2::remove_FrameNavigationStarting,
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return OnFrameNavigationStarting(args);
      });
  Listen<ICoreWebView2ContentLoadingEventHandler>(
      state, view, IID_ICoreWebView2ContentLoadingEventHandler, &ICoreWebView2::add_ContentLoading,
      &ICoreWebView2::remove_ContentLoading,
      [&state](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        return OnContentLoading(state);
      });
  Listen<ICoreWebView2WebMessageReceivedEventHandler>(
      state, view, IID_ICoreWebView2WebMessageReceivedEventHandler,
      &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
      [&state](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        return OnWebMessage(state, args);
      });
  Listen<ICoreWebView2NavigationCompletedEventHandler>(
      state, view, IID_ICoreWebView2NavigationCompletedEventHandler,
      &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
      [&state](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        return OnNavigationCompleted(state, args);
      });
  Listen<ICoreWebView2PermissionRequestedEventHandler>(
      state, view, IID_ICoreWebView2PermissionRequestedEventHandler,
      &ICoreWebView2::add_PermissionRequested, &ICoreWebView2::remove_PermissionRequested,
      [&state](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        return OnPermission(state, args);
      });
  Listen<ICoreWebView2NewWindowRequestedEventHandler>(
      state, view, IID_ICoreWebView2NewWindowRequestedEventHandler,
      &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
      [&state](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        return OnNewWindow(state, args);
      });
  Listen<ICoreWebView2ProcessFailedEventHandler>(
      state, view, IID_ICoreWebView2ProcessFailedEventHandler, &ICoreWebView2::add_ProcessFailed,
      &ICoreWebView2::remove_ProcessFailed,
      [&state](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        return OnProcessFailed(state, args);
      });
  // A page may not close the player's window.
  Listen<ICoreWebView2WindowCloseRequestedEventHandler>(
      state, view, IID_ICoreWebView2WindowCloseRequestedEventHandler,
      &ICoreWebView2::add_WindowCloseRequested, &ICoreWebView2::remove_WindowCloseRequested,
      [](ICoreWebView2*, IUnknown*) { return S_OK; });

  auto view4 = QueryAs<ICoreWebView2_4>(view, IID_ICoreWebView2_4);
  Listen<ICoreWebView2DownloadStartingEventHandler>(
      state, view4.get(), IID_ICoreWebView2DownloadStartingEventHandler,
      &ICoreWebView2_4::add_DownloadStarting, &ICoreWebView2_4::remove_DownloadStarting,
      [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
        return OnDownload(args);
      });
  // A link to another program's scheme opens nothing outside the player.
  auto view18 = QueryAs<ICoreWebView2_18>(view, IID_ICoreWebView2_18);
  Listen<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
      state, view18.get(), IID_ICoreWebView2LaunchingExternalUriSchemeEventHandler,
      &ICoreWebView2_18::add_LaunchingExternalUriScheme,
      &ICoreWebView2_18::remove_LaunchingExternalUriScheme,
      [](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
        args->put_Cancel(TRUE);
        return S_OK;
      });
}

}  // namespace tavrin::platform::WebView::webview2
