// WebViewHost on WebKitGTK: one web context per host (its own data folder and
// web processes), the request-policy extension (which also gives every frame
// the page bridge) loaded into every web process, the engine's containment
// settings, and the engine's signals mapped to the five slots.
#include <dlfcn.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "app/interception_report.h"
#include "common/app_context.h"
#include "common/install_layout.h"
#include "net/host_rules.h"
#include "platform/device_identity.h"
#include "platform/web_view.h"
#include "platform/web_view_containment.h"
#include "player/content_rules.h"
#include "player/web_extension/start_data.h"

namespace tavrin::WebView {

namespace ext = tavrin::web_extension;

namespace {

// The installed engine is the only runtime there is.
constexpr char kRuntimeKind[] = "Evergreen";
constexpr char kFolderSuffix[] = "_Evergreen_Env5";
constexpr char kWriteTestName[] = ".mivora_write_test";
// Held (flock) while a host uses the folder.
constexpr char kLockName[] = "tavrin.lock";
// The compiled content rules, in the host's data folder.
constexpr char kContentRulesFolder[] = "ContentRules";
// A web process that has not reported within this time is taken as failed:
// without its policy no page may load.
constexpr guint kStartTimeoutSeconds = 60;

std::mutex g_page_pins_lock;
std::optional<std::vector<PinEntry>> g_page_pins;

std::vector<PinEntry> PagePins() {
  std::lock_guard guard(g_page_pins_lock);
  return g_page_pins ? *g_page_pins : DefaultPins();
}

std::string RuntimeVersion() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

std::string Hex(std::int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share. Read on
// every call: GLib's own copy is fixed at its first use.
std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return std::string(g_get_home_dir()) + "/.local/share";
}

// The extension file in the folder the host was given; empty when it is not
// there.
std::string ExtensionDirectory(const std::string& folder) {
  if (folder.empty()) return {};
  const std::string file = folder + "/" + std::string(layout::kWebExtensionFile);
  return g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR) ? folder : std::string();
}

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

// A page host failed its pin check: the program ends through the diagnostic
// dialog, off the main thread. Once is enough.
void ReportPinFailureOnce(const std::string& host) {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  std::thread([host] { ReportPagePinFailure(host); }).detach();
}

}  // namespace

// Sanitizer builds only: the extension is instrumented like the rest of the
// build, and the engine's web processes that load it are not, so the
// sanitizer runtimes must come first in their library list. Remove when the
// extension is built without sanitizers.
namespace sanitizer_workaround {

void PreloadRuntimesForWebProcesses() {
#if defined(__SANITIZE_ADDRESS__)
  static std::once_flag once;
  std::call_once(once, [] {
    std::string preload;
    for (const char* symbol : {"__asan_init", "__ubsan_handle_add_overflow"}) {
      Dl_info info{};
      void* address = dlsym(RTLD_DEFAULT, symbol);
      if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
        preload += std::string(preload.empty() ? "" : ":") + info.dli_fname;
      }
    }
    if (const char* existing = std::getenv("LD_PRELOAD")) preload += std::string(":") + existing;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    // The engine's own caches would be reported as leaks at every exit.
    std::string options = "detect_leaks=0";
    if (const char* existing = std::getenv("ASAN_OPTIONS")) options = existing + (":" + options);
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  });
#endif
}

}  // namespace sanitizer_workaround

std::int32_t FailureFromErrno(int error) {
  if (error <= 0) return kFailed;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

struct WebViewHost::Impl {
  explicit Impl(WebViewHost& host) : owner(host) {}

  WebViewHost& owner;
  WindowKind kind = WindowKind::kPlayer;
  bool closed = false;
  std::int32_t lastHr = 0;
  std::string statusText;

  GtkWidget* parent = nullptr;
  gulong parentDestroyHandler = 0;
  WebKitWebsiteDataManager* dataManager = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitWebView* view = nullptr;  // our own reference
  int lockFd = -1;
  std::set<pid_t> webProcesses;
  std::string sentApiBase;
  bool contextMenuEnabled = true;
  std::set<guint> pendingSources;
  GCancellable* rulesCompilation = nullptr;
  // Shown in place of a main-frame page whose server cannot be reached.
  std::string offlinePage;
  // The address the main frame's current load started with.
  std::string startedUri;

  // The initialization attempt under way.
  struct Attempt {
    bool completed = false;
    std::int32_t hr = kPending;
    std::string stage = "Pending";
    GMainLoop* loop = nullptr;
    // The engine starts a web process with the first load: an empty page is
    // loaded, and the attempt succeeds once the extension in that process
    // took its start data, the page is there and the content rules are in
    // place.
    bool policyReady = false;
    bool blankLoaded = false;
    bool rulesReady = false;
  };
  Attempt* attempt = nullptr;

  // The main frame's current load.
  bool loadFailed = false;
  NavigationError loadError = NavigationError::kNone;

  // While an attempt runs, the view's events belong to its empty page and
  // are not passed on.
  bool Initializing() const { return attempt != nullptr && !attempt->completed; }

  void StartupProgress(bool policyReady, bool blankLoaded, bool rulesReady = false) {
    if (!Initializing()) return;
    attempt->policyReady = attempt->policyReady || policyReady;
    attempt->blankLoaded = attempt->blankLoaded || blankLoaded;
    attempt->rulesReady = attempt->rulesReady || rulesReady;
    if (attempt->policyReady && attempt->blankLoaded && attempt->rulesReady) {
      CompleteAttempt(0, "Complete");
    }
  }

  void CompleteAttempt(std::int32_t hr, const char* stage) {
    if (attempt == nullptr || attempt->completed) return;
    attempt->completed = true;
    attempt->hr = hr;
    attempt->stage = stage;
    if (attempt->loop != nullptr) g_main_loop_quit(attempt->loop);
  }

  // The web processes' copy of the API base URL follows the application
  // record, which link parsing and the init window change.
  void SyncApiBase() {
    if (context == nullptr) return;
    std::string base = AppContext::Instance().ApiBaseUrl();
    if (base == sentApiBase) return;
    sentApiBase = base;
    webkit_web_context_send_message_to_all_extensions(
        context, webkit_user_message_new(ext::kSetApiBaseMessage,
                                         g_variant_new_string(sentApiBase.c_str())));
  }

  ext::StartData CurrentStartData() {
    ext::StartData data;
    data.window = kind;
    data.apiBaseUrl = AppContext::Instance().ApiBaseUrl();
    data.deviceKey = platform::GetDeviceKey();
    data.deviceName = platform::GetDeviceName();
    if (kind == WindowKind::kPlayer) {
      data.contentUrl = AppContext::Instance().contentUrl;
      data.contentType = AppContext::Instance().contentType;
    }
    data.pins = PagePins();
    return data;
  }

  // Runs fn on the main loop soon, unless the host closes first.
  void Later(std::function<void(Impl&)> fn) {
    struct Call {
      Impl* impl;
      std::function<void(Impl&)> fn;
      guint id = 0;
    };
    auto* call = new Call{this, std::move(fn)};
    call->id = g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Call*>(data);
          c->impl->pendingSources.erase(c->id);
          try {
            c->fn(*c->impl);
          } catch (...) {
          }
          return G_SOURCE_REMOVE;
        },
        call, [](gpointer data) { delete static_cast<Call*>(data); });
    pendingSources.insert(call->id);
  }

  bool StartEngine(const std::string& folder, std::int32_t& hr, const char*& stage);
  void ReleaseEngine();
  void WaitForProcesses(const std::set<pid_t>& pids, unsigned timeoutMs);
};

namespace {

using Impl = WebViewHost::Impl;

// --- Context: web processes and their messages ---------------------------------

void OnInitializeWebExtensions(WebKitWebContext* context, gpointer data) {
  auto* d = static_cast<Impl*>(data);
  try {
    ext::StartData start = d->CurrentStartData();
    d->sentApiBase = start.apiBaseUrl;
    webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                   ext::PackStartData(start));
  } catch (...) {
    // Without start data the web process refuses every request.
  }
}

std::optional<std::string> StringParameter(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    return std::nullopt;
  }
  return std::string(g_variant_get_string(parameters, nullptr));
}

gboolean OnExtensionMessage(WebKitWebContext* /*context*/, WebKitUserMessage* message,
                            gpointer data) {
  auto* d = static_cast<Impl*>(data);
  try {
    const std::string name = webkit_user_message_get_name(message);
    if (name == ext::kReadyMessage) {
      GVariant* parameters = webkit_user_message_get_parameters(message);
      if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ub)"))) {
        return TRUE;
      }
      guint32 pid = 0;
      gboolean accepted = FALSE;
      g_variant_get(parameters, "(ub)", &pid, &accepted);
      if (pid > 0) d->webProcesses.insert(static_cast<pid_t>(pid));
      if (accepted) {
        d->StartupProgress(true, false);
      } else {
        d->CompleteAttempt(kFailed, "CreateEnvironmentCallback");
      }
    } else if (name == ext::kOriginLearnedMessage) {
      const std::optional<std::string> origin = StringParameter(message);
      if (origin && d->kind == WindowKind::kInit && !origin->empty()) {
        AppContext::Instance().SetApiBaseUrl(*origin);
        d->SyncApiBase();
      }
    } else if (name == ext::kPinFailureMessage) {
      // The platform's primary domain ends the program as the request layer
      // does ("SSL_" + host); any other host through the pin-failure report.
      if (const std::optional<std::string> host = StringParameter(message)) {
        ReportPinMismatch(*host);
        ReportPinFailureOnce(*host);
      }
    } else {
      return FALSE;
    }
  } catch (...) {
  }
  return TRUE;
}

// Refused requests are answered here, without any network.
void AnswerRefused(WebKitURISchemeRequest* request, gpointer /*data*/) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  if (uri == ext::kRefusedNavigation) {
    // Never shown: the response policy keeps the page instead.
    webkit_uri_scheme_response_set_status(response, 204, "No Content");
  } else {
    webkit_uri_scheme_response_set_status(
        response, 403, uri == ext::kRefusedHttpsRequired ? "HTTPS required" : "Blocked");
  }
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", "text/plain");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

// Once the offline page is shown for the address, reloading tries it again.
void ShowOfflinePage(Impl& d, const std::string& uri) {
  if (d.view == nullptr || d.offlinePage.empty()) return;
  webkit_web_view_load_alternate_html(d.view, d.offlinePage.c_str(), uri.c_str(), nullptr);
}

// --- View: navigation, pages, permissions, windows -----------------------------

gboolean OnDecidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  auto* d = static_cast<Impl*>(data);
  try {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (d->Initializing()) return FALSE;
      bool cancel = false;
      if (d->owner.onNavigationStarting) d->owner.onNavigationStarting(uri ? uri : "", cancel);
      d->SyncApiBase();
      if (cancel) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
      const char* uri = webkit_uri_response_get_uri(response);
      const bool main_document =
          webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
      // Nothing is ever saved as a file: an answer that asks for it is
      // dropped in every frame, as one the engine cannot show would be.
      if (IsAttachment(response)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // A main-frame navigation the window's rule refused in the web process,
      // or one to a local file: the page stays.
      if (main_document && (g_strcmp0(uri, ext::kRefusedNavigation) == 0 ||
                            g_strcmp0(uri, ext::kRefusedLocal) == 0)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // The main frame's server could not be reached for its pin check.
      if (main_document && g_strcmp0(uri, ext::kRefusedUnreachable) == 0 &&
          !d->offlinePage.empty()) {
        d->loadFailed = true;
        d->loadError = NavigationError::kNetwork;
        webkit_policy_decision_ignore(decision);
        const std::string failed = d->startedUri;
        d->Later([failed](Impl& impl) { ShowOfflinePage(impl, failed); });
        return TRUE;
      }
    }
  } catch (...) {
  }
  return FALSE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* d = static_cast<Impl*>(data);
  try {
    if (event == WEBKIT_LOAD_STARTED) {
      d->loadFailed = false;
      d->loadError = NavigationError::kNone;
      const char* uri = webkit_web_view_get_uri(view);
      d->startedUri = uri != nullptr ? uri : "";
    } else if (event == WEBKIT_LOAD_FINISHED && d->Initializing()) {
      d->StartupProgress(false, true);
    } else if (event == WEBKIT_LOAD_FINISHED) {
      const bool success = !d->loadFailed;
      const NavigationError error = d->loadError;
      d->loadFailed = false;
      d->loadError = NavigationError::kNone;
      if (d->owner.onNavigationCompleted) d->owner.onNavigationCompleted(success, error);
    }
  } catch (...) {
  }
}

gboolean OnLoadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri, GError* error,
                      gpointer data) {
  auto* d = static_cast<Impl*>(data);
  d->loadFailed = true;
  if (d->loadError == NavigationError::kNone) d->loadError = ErrorOf(error);
  // No network: the window's offline page instead of the engine's error page.
  if (ErrorOf(error) == NavigationError::kNetwork && !d->offlinePage.empty() && uri != nullptr &&
      !d->Initializing()) {
    ShowOfflinePage(*d, uri);
    return TRUE;
  }
  return FALSE;  // the engine's error page
}

gboolean OnLoadFailedWithTlsErrors(WebKitWebView* /*view*/, gchar* /*uri*/,
                                   GTlsCertificate* /*certificate*/,
                                   GTlsCertificateFlags /*errors*/, gpointer data) {
  auto* d = static_cast<Impl*>(data);
  d->loadFailed = true;
  d->loadError = NavigationError::kCertificate;
  return FALSE;
}

gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                             gpointer /*data*/) {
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
    if (uri != nullptr && IsMediaPermissionAllowed(uri, AppContext::Instance().ApiBaseUrl())) {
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

// No new window is ever opened: the view itself goes where the page wanted.
GtkWidget* OnCreate(WebKitWebView* /*view*/, WebKitNavigationAction* action, gpointer data) {
  auto* d = static_cast<Impl*>(data);
  try {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && uri[0] != '\0') {
      std::string target = uri;
      d->Later([target](Impl& impl) {
        if (impl.view != nullptr) webkit_web_view_load_uri(impl.view, target.c_str());
      });
    }
  } catch (...) {
  }
  return nullptr;
}

void OnWebProcessTerminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason /*reason*/,
                            gpointer data) {
  static_cast<Impl*>(data)->CompleteAttempt(kFailed, "CreateControllerCallback");
}

gboolean OnContextMenu(WebKitWebView* /*view*/, WebKitContextMenu* /*menu*/, GdkEvent* /*event*/,
                       WebKitHitTestResult* /*hit*/, gpointer data) {
  return static_cast<Impl*>(data)->contextMenuEnabled ? FALSE : TRUE;
}

// The engine's own print dialog never opens; the request goes to the
// program's print flow like the pages' redirected print calls.
gboolean OnPrint(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/, gpointer data) {
  static_cast<Impl*>(data)->Later([](Impl& impl) {
    if (impl.owner.onWebMessage) impl.owner.onWebMessage("requestPrint");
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

// A message the main frame's page posted (the extension sends nothing else).
gboolean OnPageMessage(WebKitWebView* /*view*/, WebKitUserMessage* message, gpointer data) {
  auto* d = static_cast<Impl*>(data);
  try {
    if (g_strcmp0(webkit_user_message_get_name(message), ext::kPageMessage) != 0) return FALSE;
    const std::optional<std::string> text = StringParameter(message);
    if (text && d->owner.onWebMessage) d->owner.onWebMessage(*text);
  } catch (...) {
  }
  return TRUE;
}

// The window went away with the view in it: an attempt under way ends, and a
// running host lets go of the engine (Close still waits for its processes).
void OnParentDestroyed(GtkWidget* /*widget*/, gpointer data) {
  auto* d = static_cast<Impl*>(data);
  d->parent = nullptr;
  d->parentDestroyHandler = 0;
  if (d->Initializing()) {
    d->CompleteAttempt(kAborted, "ApplicationQuitDuringInitialization");
  } else {
    d->ReleaseEngine();
  }
}

}  // namespace

bool Impl::StartEngine(const std::string& folder, std::int32_t& hr, const char*& stage) {
  stage = "CreateEnvironmentCall";
  // One host per folder, across processes too.
  const std::string lock_path = folder + "/" + kLockName;
  lockFd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0 || flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    hr = FailureFromErrno(errno);
    return false;
  }
  // Without the extension no request would be policed: no browser then.
  const std::string extension_dir = ExtensionDirectory(owner.webExtensionFolder);
  if (extension_dir.empty()) {
    hr = FailureFromErrno(ENOENT);
    return false;
  }

  sanitizer_workaround::PreloadRuntimesForWebProcesses();
  const std::string cache = folder + "/Cache";
  dataManager = webkit_website_data_manager_new("base-data-directory", folder.c_str(),
                                                "base-cache-directory", cache.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(dataManager);
  webkit_web_context_set_web_extensions_directory(context, extension_dir.c_str());
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions),
                   this);
  g_signal_connect(context, "user-message-received", G_CALLBACK(OnExtensionMessage), this);
  webkit_web_context_register_uri_scheme(context, ext::kRefusedScheme, AnswerRefused, nullptr,
                                         nullptr);
  RefuseDownloads(context);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, ext::kRefusedScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ext::kRefusedScheme);

  stage = "CreateControllerCall";
  content = webkit_user_content_manager_new();
  // WebSockets and pings bypass the request policy's hook: the engine's own
  // rules decide them, in place before any page loads.
  rulesCompilation = g_cancellable_new();
  CompileContentRules(folder + "/" + kContentRulesFolder, PageContentRules(PagePins()),
                      rulesCompilation, [this](WebKitUserContentFilter* filter) {
                        if (filter == nullptr || content == nullptr) {
                          CompleteAttempt(kFailed, "CreateEnvironmentCallback");
                          return;
                        }
                        webkit_user_content_manager_add_filter(content, filter);
                        StartupProgress(false, false, true);
                      });

  WebKitSettings* settings = webkit_settings_new();
  // Pages of the platform read other web origins freely, play media without a
  // gesture and may use camera and microphone; nothing else is loosened.
  if (!ApplyContainmentSettings(settings)) {
    g_object_unref(settings);
    hr = kFailed;
    return false;
  }
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  // window.open reaches the new-window handler, which keeps it in this view.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "user-content-manager", content, "settings", settings,
                                      "website-policies", policies, nullptr));
  g_object_unref(settings);
  g_object_unref(policies);
  g_object_ref_sink(view);
  AllowCrossOriginReads(view);

  const GdkRGBA background = {0x12 / 255.0, 0x12 / 255.0, 0x12 / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors),
                   this);
  g_signal_connect(view, "permission-request", G_CALLBACK(OnPermissionRequest), this);
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view, "print", G_CALLBACK(OnPrint), this);
  g_signal_connect(view, "drag-motion", G_CALLBACK(OnDragMotion), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(OnDragDrop), this);
  g_signal_connect(view, "user-message-received", G_CALLBACK(OnPageMessage), this);

  if (GTK_IS_OVERLAY(parent)) {
    gtk_overlay_add_overlay(GTK_OVERLAY(parent), GTK_WIDGET(view));
  } else if (GTK_IS_BIN(parent) && gtk_bin_get_child(GTK_BIN(parent)) != nullptr) {
    hr = kInvalidArgument;
    return false;
  } else {
    gtk_container_add(GTK_CONTAINER(parent), GTK_WIDGET(view));
  }
  gtk_widget_show(GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "about:blank");
  return true;
}

void Impl::ReleaseEngine() {
  for (const guint id : pendingSources) g_source_remove(id);
  pendingSources.clear();
  if (rulesCompilation != nullptr) {
    g_cancellable_cancel(rulesCompilation);
    g_object_unref(rulesCompilation);
    rulesCompilation = nullptr;
  }
  if (view != nullptr) {
    g_signal_handlers_disconnect_by_data(view, this);
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
    view = nullptr;
  }
  if (content != nullptr) {
    g_signal_handlers_disconnect_by_data(content, this);
    g_object_unref(content);
    content = nullptr;
  }
  if (context != nullptr) {
    g_signal_handlers_disconnect_by_data(context, this);
    g_object_unref(context);
    context = nullptr;
  }
  if (dataManager != nullptr) {
    g_object_unref(dataManager);
    dataManager = nullptr;
  }
}

void Impl::WaitForProcesses(const std::set<pid_t>& pids, unsigned timeoutMs) {
  struct Wait {
    GMainLoop* loop;
    int remaining = 0;
  } wait{g_main_loop_new(nullptr, FALSE)};
  std::vector<int> fds;
  std::vector<guint> sources;
  for (const pid_t pid : pids) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) continue;  // already gone
    fds.push_back(fd);
    ++wait.remaining;
    sources.push_back(g_unix_fd_add(
        fd, G_IO_IN,
        [](gint /*fd*/, GIOCondition /*condition*/, gpointer data) -> gboolean {
          auto* w = static_cast<Wait*>(data);
          if (--w->remaining == 0) g_main_loop_quit(w->loop);
          return G_SOURCE_REMOVE;
        },
        &wait));
  }
  if (wait.remaining > 0 && timeoutMs > 0) {
    const guint timer = g_timeout_add(
        timeoutMs,
        [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<Wait*>(data)->loop);
          return G_SOURCE_REMOVE;
        },
        &wait);
    g_main_loop_run(wait.loop);
    g_source_remove(timer);
  }
  for (const guint id : sources) {
    // Sources that fired removed themselves already.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) {
      g_source_destroy(source);
    }
  }
  for (const int fd : fds) close(fd);
  g_main_loop_unref(wait.loop);
}

WebViewHost::WebViewHost() : impl_(std::make_unique<Impl>(*this)) {}

WebViewHost::~WebViewHost() {
  Close(5000);
}

bool WebViewHost::Initialize(NativeContainer* parent, const std::string& userDataSuffix,
                             WindowKind kind, int maxAttempts) {
  Impl& d = *impl_;
  // A host brought up before is shut down first.
  if (d.view != nullptr) Close(5000);
  d.closed = false;
  d.lastHr = 0;
  d.statusText.clear();
  d.kind = kind;
  auto notify = [this](bool success) {
    try {
      if (onInitialized) onInitialized(success, impl_->lastHr);
    } catch (...) {
    }
  };

  auto* widget = reinterpret_cast<GtkWidget*>(parent);
  if (widget == nullptr || !GTK_IS_CONTAINER(widget) || userDataSuffix.empty()) {
    d.lastHr = kInvalidArgument;
    d.statusText = "Invalid parent window or user-data folder.";
    notify(false);
    return false;
  }
  d.parent = widget;
  d.parentDestroyHandler = g_signal_connect(widget, "destroy", G_CALLBACK(OnParentDestroyed), &d);

  const std::string version = RuntimeVersion();
  const std::string runtime = std::string(kRuntimeKind) + (version.empty() ? "" : " " + version);
  const std::string base = DataHome() + "/" + userDataSuffix + kFolderSuffix;
  const int attempts = std::max(1, maxAttempts);
  const std::string token =
      std::to_string(getpid()) + "_" + std::to_string(g_get_monotonic_time() / 1000);

  struct {
    bool recorded = false;
    std::int32_t firstHr = kFailed;
    std::string firstStage;
    std::int32_t lastHr = kFailed;
    std::string lastStage;
    std::string lastFolder;
  } record;
  record.lastFolder = base;
  auto fail = [&record](std::int32_t hr, const std::string& stage, const std::string& folder) {
    if (hr >= 0) hr = kFailed;
    record.lastHr = hr;
    record.lastStage = stage;
    record.lastFolder = folder;
    if (!record.recorded) {
      record.recorded = true;
      record.firstHr = hr;
      record.firstStage = stage;
    }
  };

  for (int i = 0; i < attempts; ++i) {
    const std::string folder =
        i == 0 ? base : base + "_Recovery_" + token + "_" + std::to_string(i);
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      fail(FailureFromErrno(errno), "CreateUserDataFolder", folder);
      continue;
    }
    const std::string probe = folder + "/" + kWriteTestName;
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      fail(FailureFromErrno(errno), "UserDataFolderWriteTest", folder);
      continue;
    }
    close(fd);
    unlink(probe.c_str());

    Impl::Attempt attempt;
    d.attempt = &attempt;
    std::int32_t hr = kFailed;
    const char* stage = "Pending";
    if (d.parent == nullptr) {
      attempt.completed = true;
      attempt.hr = kAborted;
      attempt.stage = "ApplicationQuitDuringInitialization";
    } else if (!d.StartEngine(folder, hr, stage)) {
      attempt.completed = true;
      attempt.hr = hr;
      attempt.stage = stage;
    } else {
      attempt.loop = g_main_loop_new(nullptr, FALSE);
      const guint timer = g_timeout_add_seconds(
          kStartTimeoutSeconds,
          [](gpointer data) -> gboolean {
            static_cast<Impl*>(data)->CompleteAttempt(FailureFromErrno(ETIMEDOUT),
                                                      "CreateControllerCallback");
            return G_SOURCE_REMOVE;
          },
          &d);
      if (!attempt.completed) g_main_loop_run(attempt.loop);
      if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) {
        g_source_destroy(source);
      }
      g_main_loop_unref(attempt.loop);
      attempt.loop = nullptr;
    }
    d.attempt = nullptr;

    if (attempt.hr >= 0 && d.view != nullptr) {
      d.lastHr = 0;
      d.statusText = "WebView2 initialized with " + runtime + "; userData=" + folder;
      notify(true);
      return true;
    }
    fail(attempt.hr, attempt.stage, folder);
    GtkWidget* still_there = d.parent;  // null once destroyed
    Close(5000);
    if (i + 1 < attempts) {
      d.closed = false;
      if (still_there != nullptr) {
        d.parent = still_there;
        d.parentDestroyHandler =
            g_signal_connect(still_there, "destroy", G_CALLBACK(OnParentDestroyed), &d);
      }
    }
  }

  d.lastHr = record.recorded ? record.firstHr : record.lastHr;
  d.statusText = "WebView2 initialization failed. First=" + Hex(d.lastHr) + " at " +
                 (record.firstStage.empty() ? "unknown stage" : record.firstStage) +
                 "; last=" + Hex(record.lastHr) + " at " +
                 (record.lastStage.empty() ? "unknown stage" : record.lastStage) +
                 "; runtime=" + runtime + "; lastUserData=" + record.lastFolder;
  notify(false);
  return false;
}

void WebViewHost::Close(unsigned timeoutMs) {
  Impl& d = *impl_;
  if (d.closed) return;
  d.closed = true;
  // Closed from a handler that ran inside Initialize's wait (the window went
  // away): that attempt ends here, so Initialize can return.
  d.CompleteAttempt(kAborted, "ApplicationQuitDuringInitialization");
  const std::set<pid_t> pids = std::move(d.webProcesses);
  d.webProcesses.clear();
  // The engine ends a context's web processes when the context goes.
  d.ReleaseEngine();
  d.WaitForProcesses(pids, timeoutMs);
  if (d.lockFd >= 0) {
    close(d.lockFd);
    d.lockFd = -1;
  }
  if (d.parent != nullptr && d.parentDestroyHandler != 0) {
    g_signal_handler_disconnect(d.parent, d.parentDestroyHandler);
  }
  d.parent = nullptr;
  d.parentDestroyHandler = 0;
  d.sentApiBase.clear();
}

void WebViewHost::Navigate(const std::string& url) {
  Impl& d = *impl_;
  if (d.view == nullptr) return;
  d.SyncApiBase();
  NavigatePlan plan = PlanNavigate(url, AppContext::Instance().ApiBaseUrl(),
                                   platform::GetDeviceKey(), platform::GetDeviceName());
  if (plan.kind == NavigatePlan::Kind::kDrop) return;
  std::vector<RequestHeader> headers = std::move(plan.headers);
  if (onWebResourceRequested) onWebResourceRequested(url, headers);
  if (headers.empty()) {
    webkit_web_view_load_uri(d.view, url.c_str());
    return;
  }
  WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
  if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(request)) {
    for (const RequestHeader& header : headers) {
      soup_message_headers_replace(fields, header.name.c_str(), header.value.c_str());
    }
  }
  webkit_web_view_load_request(d.view, request);
  g_object_unref(request);
}

void WebViewHost::NavigateToString(const std::string& html) {
  if (impl_->view == nullptr) return;
  webkit_web_view_load_html(impl_->view, html.c_str(), nullptr);
}

void WebViewHost::SetOfflinePage(const std::string& html) {
  impl_->offlinePage = html;
}

void WebViewHost::AddScriptOnDocumentCreated(const std::string& script) {
  if (impl_->view == nullptr) return;
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(impl_->content, user_script);
  webkit_user_script_unref(user_script);
}

void WebViewHost::ApplySettings() {
  Impl& d = *impl_;
  if (d.view == nullptr) return;
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(d.view), FALSE);
  d.contextMenuEnabled = false;
  webkit_web_view_set_zoom_level(d.view, 1.0);
}

void WebViewHost::GoBack() {
  if (impl_->view != nullptr && webkit_web_view_can_go_back(impl_->view)) {
    webkit_web_view_go_back(impl_->view);
  }
}

void WebViewHost::Reload() {
  if (impl_->view != nullptr) webkit_web_view_reload(impl_->view);
}

void WebViewHost::Resize(int width, int height) {
  // The container sizes the view; a new size only needs a new layout.
  if (impl_->view != nullptr && width >= 1 && height >= 1) {
    gtk_widget_queue_resize(GTK_WIDGET(impl_->view));
  }
}

void WebViewHost::RefreshLayout() {
  Impl& d = *impl_;
  if (d.view == nullptr) return;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(d.view));
  GdkWindow* window = gtk_widget_get_window(top);
  if (window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    return;
  }
  gtk_widget_show(GTK_WIDGET(d.view));
  gtk_widget_queue_resize(GTK_WIDGET(d.view));
}

void WebViewHost::SetVisible(bool visible) {
  if (impl_->view != nullptr) gtk_widget_set_visible(GTK_WIDGET(impl_->view), visible);
}

// The toolkit keeps the view in place when its window moves.
void WebViewHost::NotifyParentWindowPositionChanged() {}

bool WebViewHost::PostWebMessage(const std::string& json) {
  Impl& d = *impl_;
  if (d.view == nullptr) return false;
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  if (value.is_discarded()) return false;
  // The text reaches the page as a string argument and is parsed there:
  // nothing of it is ever read as code.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(text.c_str()));
  webkit_web_view_call_async_javascript_function(
      d.view, "window.chrome.webview._mivoraReceive(JSON.parse(message));", -1,
      g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

bool WebViewHost::IsReady() const {
  return impl_->view != nullptr && !impl_->closed;
}
std::int32_t WebViewHost::LastHr() const {
  return impl_->lastHr;
}
const std::string& WebViewHost::StatusText() const {
  return impl_->statusText;
}
NativeWebView* WebViewHost::View() const {
  return reinterpret_cast<NativeWebView*>(impl_->view);
}

void WebViewHost::SetPagePinTable(std::vector<PinEntry> table) {
  std::lock_guard guard(g_page_pins_lock);
  g_page_pins = std::move(table);
}

}  // namespace tavrin::WebView
