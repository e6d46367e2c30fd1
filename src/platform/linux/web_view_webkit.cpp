// The web host on WebKitGTK: the engine calls the engine-neutral half makes
// (start-up, closing, driving the view). The other jobs are in the files
// web_view_webkit.h names.
#include "platform/linux/web_view_webkit.h"

#include <memory>
#include <set>

#include "platform/linux/web_view_gtk.h"
#include "platform/printers.h"

namespace tavrin::platform::WebView {

namespace webkit {

namespace {

// The hosts alive now (main thread only), for the reports that come from
// outside any one host.
std::set<WebKitHost*>& LiveHosts() {
  // Built on first use and never destroyed; it holds raw pointers that only the WebKitHost
  // constructor and destructor add and remove.
  static std::set<WebKitHost*> hosts;
  return hosts;
}

}  // namespace

WebKitHost::WebKitHost(std::string extensionFolder) : state_(*this, std::move(extensionFolder)) {
  // Registered so ReportInterceptedConnection can reach this host.
  LiveHosts().insert(this);
}

WebKitHost::~WebKitHost() {
  // Erased before Close, so if the main loop runs during Close, a pin report it delivers finds
  // this host already gone.
  LiveHosts().erase(this);
  Close(5000);
}

void WebKitHost::ReportPinFailure(const std::string& host) {
  if (Closed() || state_.view == nullptr || !onPinFailure) return;
  onPinFailure(host);
}

// The engine version the library reports at run time: major 2, minor 44, micro 1 gives "Evergreen
// 2.44.1".
std::string WebKitHost::RuntimeText() const {
  return "Evergreen " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

bool WebKitHost::IsContainer(NativeContainer* container) const {
  return GTK_IS_CONTAINER(reinterpret_cast<GtkWidget*>(container));
}

// One folder per attempt index: attempts 3 gives ForAttempt(0), (1) and (2); zero or fewer gives
// an empty list.
std::vector<std::string> WebKitHost::DataFolders(const std::string& userDataSuffix, int attempts) {
  const AttemptFolders folders(BaseDataFolder(userDataSuffix));
  std::vector<std::string> all;
  for (int i = 0; i < attempts; ++i) all.push_back(folders.ForAttempt(i));
  return all;
}

EngineStep WebKitHost::PrepareDataFolder(const std::string& folder) {
  const char* stage = nullptr;
  const std::int32_t code = webkit::PrepareDataFolder(folder, stage);
  return {code, stage != nullptr ? stage : ""};
}

void WebKitHost::WatchContainer(NativeContainer* container) {
  WatchParent(state_, reinterpret_cast<GtkWidget*>(container));
}

EngineStep WebKitHost::StartEngine(const std::string& folder, bool pagesFollow) {
  state_.startDataFollows = pagesFollow;
  return webkit::StartEngine(state_, folder);
}

void WebKitHost::AwaitAttempt(Attempt& attempt, std::chrono::seconds timeout) {
  // A nested loop ended by the attempt's wake or by the timeout, whichever comes first; an attempt
  // already completed skips the run.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  attempt.wake = [loop] { g_main_loop_quit(loop); };
  const guint timer = g_timeout_add_seconds(
      static_cast<guint>(timeout.count()),
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      loop);
  if (!attempt.completed) g_main_loop_run(loop);
  // A timer that fired has removed itself, so it is looked up by id; one still pending is
  // destroyed before the loop it holds is unreffed.
  if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) {
    g_source_destroy(source);
  }
  // Cleared so a completion after this return cannot quit a freed loop.
  attempt.wake = nullptr;
  g_main_loop_unref(loop);
}

void WebKitHost::SendStartData() {
  webkit::SendStartData(state_);
}

void WebKitHost::ShowView() {
  gtk_widget_show(GTK_WIDGET(state_.view));
  // Returns without a watch if the network process is not running yet; the load-committed handler
  // tries again.
  WatchNetworkProcess(state_);
}

void WebKitHost::ReleaseEngine() {
  webkit::ReleaseEngine(state_);
}

void WebKitHost::ShutDownEngine(unsigned timeoutMs) {
  // Moved out and cleared, so the state holds an empty set; the local copy is what the wait below
  // follows.
  const std::set<pid_t> pids = std::move(state_.webProcesses);
  state_.webProcesses.clear();
  // Stopped first, so the network process ending during shutdown is not reported as gone.
  StopWatchingNetworkProcess(state_);
  // The engine ends a context's web processes when the context goes.
  webkit::ReleaseEngine(state_);
  WaitForProcesses(pids, timeoutMs);
  // Released only after the wait, so the folder stays locked while the processes may still use it.
  state_.folderLock.Release();
  StopWatchingParent(state_);
}

void WebKitHost::Later(std::function<void()> fn, unsigned delayMs) {
  // Adapts the neutral call to the HostState form, so it is dropped too if the engine is let go
  // first.
  state_.Later([fn = std::move(fn)](HostState&) { fn(); }, delayMs);
}

void WebKitHost::LoadUri(const std::string& url, const std::vector<RequestHeader>& headers) {
  // Without headers a plain load; with them a request whose fields are replaced, so of two headers
  // with one name the last wins.
  if (headers.empty()) {
    webkit_web_view_load_uri(state_.view, url.c_str());
    return;
  }
  WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
  if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(request)) {
    for (const RequestHeader& header : headers) {
      soup_message_headers_replace(fields, header.name.c_str(), header.value.c_str());
    }
  }
  webkit_web_view_load_request(state_.view, request);
  g_object_unref(request);
}

void WebKitHost::LoadHtml(const std::string& html, const std::string& origin) {
  // The engine gives the page the base address's origin; none is opaque.
  const std::string base = origin.empty() ? std::string() : origin + "/";
  webkit_web_view_load_html(state_.view, html.c_str(), base.empty() ? nullptr : base.c_str());
}

void WebKitHost::LoadLocalPage(const std::string& html) {
  // As an alternate page for about:blank: no site's origin, no request, and
  // the engine's reload cannot fetch anything with it.
  webkit_web_view_load_alternate_html(state_.view, html.c_str(), "about:blank", nullptr);
}

void WebKitHost::InstallScript(const std::string& script) {
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(state_.content, user_script);
  webkit_user_script_unref(user_script);
}

void WebKitHost::RemoveScripts() {
  webkit_user_content_manager_remove_all_scripts(state_.content);
}

void WebKitHost::ApplyViewSettings() {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(state_.view), FALSE);
  // Read by OnContextMenu, which then blocks the engine's menu.
  state_.contextMenuEnabled = false;
  webkit_web_view_set_zoom_level(state_.view, 1.0);
}

void WebKitHost::GoBackInHistory() {
  if (webkit_web_view_can_go_back(state_.view)) webkit_web_view_go_back(state_.view);
}

void WebKitHost::ReloadPage() {
  webkit_web_view_reload(state_.view);
}

void WebKitHost::PostToPage(const std::string& json) {
  // The text reaches the page as a string argument and is parsed there:
  // nothing of it is ever read as code.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  // The key message is the name the script body reads the argument by.
  g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(json.c_str()));
  webkit_web_view_call_async_javascript_function(
      state_.view, "window.chrome.webview._mivoraReceive(JSON.parse(message));", -1,
      g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::string WebKitHost::RunPrinterDialog(const std::vector<PrinterInfo>& printers) {
  return ChoosePrinter(state_, printers);
}

platform::PrinterState WebKitHost::PrinterStateOf(const std::string& printer) {
  return platform::QueryPrinterState(printer);
}

void WebKitHost::PrintTo(const std::string& printer, std::function<void(PrintJobEnd)> done) {
  PrintPage(state_, printer, std::move(done));
}

void HostState::Later(std::function<void(HostState&)> fn, unsigned delayMs) {
  // Heap-allocated per call; the destroy notify deletes it once the source is removed, whether it
  // ran or was removed first.
  struct Call {
    HostState* state;
    std::function<void(HostState&)> fn;
    guint id = 0;
  };
  auto* call = new Call{this, std::move(fn)};
  const GSourceFunc run = [](gpointer data) -> gboolean {
    auto* c = static_cast<Call*>(data);
    // Erased before fn runs, so removing the pending ids never targets a source that has finished.
    c->state->pendingSources.erase(c->id);
    // Exceptions cannot cross the C callback, so they stop here.
    try {
      c->fn(*c->state);
    } catch (...) {
    }
    return G_SOURCE_REMOVE;
  };
  const GDestroyNotify done = [](gpointer data) { delete static_cast<Call*>(data); };
  call->id = delayMs == 0 ? g_idle_add_full(G_PRIORITY_DEFAULT, run, call, done)
                          : g_timeout_add_full(G_PRIORITY_DEFAULT, delayMs, run, call, done);
  // Recorded so a release of the engine can remove calls still waiting.
  pendingSources.insert(call->id);
}

}  // namespace webkit

// The policy runs in the extension, in every web process.
std::unique_ptr<WebViewHost> CreateWebViewHost(std::string webExtensionFolder,
                                               PageRequestPolicyMaker /*policies*/) {
  return std::make_unique<webkit::WebKitHost>(std::move(webExtensionFolder));
}

void ReportInterceptedConnection(const std::string& host) {
  const GSourceFunc deliver = [](gpointer data) -> gboolean {
    const std::string& refused = *static_cast<std::string*>(data);
    // A slot may close or destroy hosts: each is looked up again.
    const std::set<webkit::WebKitHost*> hosts = webkit::LiveHosts();
    for (webkit::WebKitHost* live : hosts) {
      // A host erased by an earlier slot in this loop is skipped.
      if (webkit::LiveHosts().count(live) == 0) continue;
      try {
        live->ReportPinFailure(refused);
      } catch (...) {
      }
    }
    return G_SOURCE_REMOVE;
  };
  const GDestroyNotify done = [](gpointer data) { delete static_cast<std::string*>(data); };
  // Runs at once if this thread owns the default main context, else queued to it; the heap copy of
  // the name is freed by done.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, new std::string(host), done);
}

WebKitWebView* WebKitViewOf(WebViewHost& host) {
  // Null for a host of any other type.
  auto* ours = dynamic_cast<webkit::WebKitHost*>(&host);
  return ours != nullptr ? ours->View() : nullptr;
}

}  // namespace tavrin::platform::WebView
