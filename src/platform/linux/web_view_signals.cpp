// The view's signals, each mapped to what the host does about it: navigation
// and response decisions, loads, permissions, new windows, the context menu,
// printing, drops from outside, and the parent container going away.
#include <memory>
#include <optional>

#include "platform/linux/web_extension_protocol.h"
#include "platform/linux/web_view_containment.h"
#include "platform/linux/web_view_webkit.h"

namespace tavrin::platform::WebView::webkit {

namespace ext = tavrin::platform::web_extension;

namespace {

NavigationError ErrorOf(const GError* error) {
  if (error == nullptr) return NavigationError::kOther;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return NavigationError::kCanceled;
  }
  // The engine reports a refused or failed connection and a failed name
  // look-up in the system's own error domains.
  if (error->domain == WEBKIT_NETWORK_ERROR || error->domain == G_IO_ERROR ||
      error->domain == G_RESOLVER_ERROR) {
    return NavigationError::kNetwork;
  }
  return NavigationError::kOther;
}

// Once the offline page is shown for the address, reloading tries it again.
void ShowOfflinePage(HostState& state, const std::string& uri) {
  const std::string& page = state.host.OfflinePage();
  if (state.view == nullptr || page.empty()) return;
  webkit_web_view_load_alternate_html(state.view, page.c_str(), uri.c_str(), nullptr);
}

// A navigation decision the host may answer later: it holds a reference.
class HeldDecision final : public EngineNavigation {
 public:
  HeldDecision(WebKitPolicyDecision* decision, const char* uri, bool userGesture)
      : EngineNavigation(uri != nullptr ? uri : "", userGesture),
        decision_(WEBKIT_POLICY_DECISION(g_object_ref(decision))) {}
  ~HeldDecision() override { g_object_unref(decision_); }

  void Go() override { webkit_policy_decision_use(decision_); }
  void Refuse() override { webkit_policy_decision_ignore(decision_); }

 private:
  WebKitPolicyDecision* decision_;
};

gboolean DecideNavigation(HostState& state, WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (state.host.DecideNavigation(std::make_unique<HeldDecision>(
      decision, uri, webkit_navigation_action_is_user_gesture(action) != FALSE))) {
    case NavigationAnswer::kGo:
      return FALSE;  // the engine's default: use
    case NavigationAnswer::kRefuse:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case NavigationAnswer::kWait:
      return TRUE;
  }
  return FALSE;
}

gboolean DecideResponse(HostState& state, WebKitPolicyDecision* decision) {
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  const char* uri = webkit_uri_response_get_uri(response);
  const std::optional<RefusalReason> refusal = ext::RefusalOfAddress(uri != nullptr ? uri : "");
  const bool main_document =
      webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
  // Nothing is ever saved as a file, and no document is parsed as XML: such
  // an answer is dropped in every frame, as one the engine cannot show would
  // be.
  if (IsAttachment(response) || IsXmlDocument(response)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A main-frame navigation the window's rule refused in the web process, or
  // one to a local file: the page stays.
  if (main_document &&
      (refusal == RefusalReason::kNavigation || refusal == RefusalReason::kLocal)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // The main frame's server could not be reached for its pin check.
  if (main_document && refusal == RefusalReason::kUnreachable &&
      !state.host.OfflinePage().empty()) {
    state.loadFailed = true;
    state.loadError = NavigationError::kNetwork;
    webkit_policy_decision_ignore(decision);
    const std::string failed = state.startedUri;
    state.Later([failed](HostState& later) { ShowOfflinePage(later, failed); });
    return TRUE;
  }
  return FALSE;
}

gboolean OnDecidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  try {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      return DecideNavigation(*state, decision);
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return DecideResponse(*state, decision);
  } catch (...) {
  }
  return FALSE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  try {
    if (event == WEBKIT_LOAD_STARTED) {
      state->loadFailed = false;
      state->loadError = NavigationError::kNone;
      const char* uri = webkit_web_view_get_uri(view);
      state->startedUri = uri != nullptr ? uri : "";
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      state->host.PageCommitted();
      // A network process the engine started again (after one ended).
      if (!state->host.Initializing()) WatchNetworkProcess(*state);
    } else if (event == WEBKIT_LOAD_FINISHED && state->host.Initializing()) {
      // Not the window's: nothing loads before the host is up.
    } else if (event == WEBKIT_LOAD_FINISHED && state->host.LocalPageShown()) {
      // The program's own page is no navigation of the window's.
      state->loadFailed = false;
      state->loadError = NavigationError::kNone;
    } else if (event == WEBKIT_LOAD_FINISHED) {
      const bool success = !state->loadFailed;
      const NavigationError error = state->loadError;
      state->loadFailed = false;
      state->loadError = NavigationError::kNone;
      if (state->host.onNavigationCompleted) state->host.onNavigationCompleted(success, error);
    }
  } catch (...) {
  }
}

gboolean OnLoadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri, GError* error,
                      gpointer data) {
  auto* state = static_cast<HostState*>(data);
  state->loadFailed = true;
  if (state->loadError == NavigationError::kNone) state->loadError = ErrorOf(error);
  // No network: the window's offline page instead of the engine's error page.
  if (ErrorOf(error) == NavigationError::kNetwork && !state->host.OfflinePage().empty() &&
      uri != nullptr && !state->host.Initializing()) {
    ShowOfflinePage(*state, uri);
    return TRUE;
  }
  // Anything else that fails once a page shows (a navigation or redirect the
  // rules refused, a redirect the engine itself refuses, a stopped load)
  // leaves that page where it was: an error page would replace the lesson.
  if (state->host.PageShown() && !state->host.Initializing()) return TRUE;
  return FALSE;  // nothing shown yet: the engine's error page says why
}

gboolean OnLoadFailedWithTlsErrors(WebKitWebView* /*view*/, gchar* /*uri*/,
                                   GTlsCertificate* /*certificate*/,
                                   GTlsCertificateFlags /*errors*/, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  state->loadFailed = true;
  state->loadError = NavigationError::kCertificate;
  return FALSE;
}

gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  try {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return FALSE;
    if (!webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media)) {
      return FALSE;
    }
    // The engine does not name the requesting frame; the page's address
    // stands for it.
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && state->host.mayCaptureMedia && state->host.mayCaptureMedia(uri)) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  } catch (...) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
}

// No new window is ever opened: the host decides what the request leads to.
GtkWidget* OnCreate(WebKitWebView* /*view*/, WebKitNavigationAction* action, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  try {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr) state->host.NewWindowRequested(uri);
  } catch (...) {
  }
  return nullptr;
}

void OnWebProcessTerminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
  auto* state = static_cast<HostState*>(data);
  if (state->host.Initializing()) {
    state->host.AttemptCompleted(kFailed, "CreateControllerCallback");
    return;
  }
  // Ended on the program's own request: nothing to tell.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || state->host.Closed()) return;
  state->host.PageProcessGone(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                  ? ProcessGone::kWebProcessMemory
                                  : ProcessGone::kWebProcessCrashed);
}

gboolean OnContextMenu(WebKitWebView* /*view*/, WebKitContextMenu* /*menu*/, GdkEvent* /*event*/,
                       WebKitHitTestResult* /*hit*/, gpointer data) {
  return static_cast<HostState*>(data)->contextMenuEnabled ? FALSE : TRUE;
}

// The engine's own print dialog never opens; the request goes to the
// program's print flow like the pages' redirected print calls.
gboolean OnPrint(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/, gpointer data) {
  static_cast<HostState*>(data)->Later([](HostState& later) {
    if (later.host.onWebMessage) later.host.onWebMessage("requestPrint");
  });
  return TRUE;
}

// Drops from outside the program are refused; drags within a page still work.
gboolean OnDragMotion(GtkWidget* /*widget*/, GdkDragContext* context, gint /*x*/, gint /*y*/,
                      guint time, gpointer /*data*/) {
  if (gtk_drag_get_source_widget(context) != nullptr) return FALSE;
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean OnDragDrop(GtkWidget* /*widget*/, GdkDragContext* context, gint /*x*/, gint /*y*/,
                    guint time, gpointer /*data*/) {
  if (gtk_drag_get_source_widget(context) != nullptr) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

// The window went away with the view in it: an attempt under way ends, and a
// running host lets go of the engine (Close still waits for its processes).
void OnParentDestroyed(GtkWidget* /*widget*/, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  state->parent = nullptr;
  state->parentDestroyHandler = 0;
  state->host.ContainerGone();
}

}  // namespace

void ConnectViewSignals(HostState& state) {
  WebKitWebView* view = state.view;
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), &state);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &state);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), &state);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors),
                   &state);
  g_signal_connect(view, "permission-request", G_CALLBACK(OnPermissionRequest), &state);
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), &state);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), &state);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), &state);
  g_signal_connect(view, "print", G_CALLBACK(OnPrint), &state);
  g_signal_connect(view, "drag-motion", G_CALLBACK(OnDragMotion), &state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(OnDragDrop), &state);
}

void WatchParent(HostState& state, GtkWidget* parent) {
  state.parent = parent;
  state.parentDestroyHandler =
      g_signal_connect(parent, "destroy", G_CALLBACK(OnParentDestroyed), &state);
}

void StopWatchingParent(HostState& state) {
  if (state.parent != nullptr && state.parentDestroyHandler != 0) {
    g_signal_handler_disconnect(state.parent, state.parentDestroyHandler);
  }
  state.parent = nullptr;
  state.parentDestroyHandler = 0;
}

}  // namespace tavrin::platform::WebView::webkit
