// The web host on WebKitGTK: start-up attempts over the browser-data folder
// and its recovery folders, orderly closing, and the view driven by the
// window code. The other jobs are in the files web_view_webkit.h names.
#include "platform/linux/web_view_webkit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/linux/web_view_gtk.h"

namespace tavrin::WebView {

namespace {

using webkit::HostState;

// An engine whose content rules are not in place within this time is taken
// as failed. (The web process's own word is awaited with the first page.)
constexpr guint kStartTimeoutSeconds = 60;
constexpr char kInvalidArgumentText[] = "Invalid parent window or user-data folder.";

std::string RuntimeText() {
  return "Evergreen " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

std::string Hex(std::int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

using StartResult = Result<std::string, StartFailure>;

// The failed attempts of one Initialize: the status text names the first and
// the last.
struct AttemptRecord {
  bool recorded = false;
  std::int32_t firstHr = kFailed;
  std::string firstStage;
  std::int32_t lastHr = kFailed;
  std::string lastStage;
  std::string lastFolder;

  void Failed(std::int32_t hr, const std::string& stage, const std::string& folder) {
    if (hr >= 0) hr = kFailed;
    lastHr = hr;
    lastStage = stage;
    lastFolder = folder;
    if (!recorded) {
      recorded = true;
      firstHr = hr;
      firstStage = stage;
    }
  }

  StartFailure ToFailure(const std::string& runtime) const {
    const std::int32_t code = recorded ? firstHr : lastHr;
    return StartFailure{code, "WebView2 initialization failed. First=" + Hex(code) + " at " +
                                  (firstStage.empty() ? "unknown stage" : firstStage) +
                                  "; last=" + Hex(lastHr) + " at " +
                                  (lastStage.empty() ? "unknown stage" : lastStage) +
                                  "; runtime=" + runtime + "; lastUserData=" + lastFolder};
  }
};

class WebKitHost;

// The hosts alive now (main thread only), for the reports that come from
// outside any one host.
std::set<WebKitHost*>& LiveHosts() {
  static std::set<WebKitHost*> hosts;
  return hosts;
}

class WebKitHost final : public WebViewHost {
 public:
  explicit WebKitHost(std::string extensionFolder) : state_(*this, std::move(extensionFolder)) {
    LiveHosts().insert(this);
  }
  ~WebKitHost() override {
    LiveHosts().erase(this);
    Close(5000);
  }

  void ReportPinFailure(const std::string& host) {
    if (state_.closed || state_.view == nullptr || !onPinFailure) return;
    onPinFailure(host);
  }

  StartResult Initialize(NativeContainer* parent, const std::string& userDataSuffix,
                         PageSetup pages, int maxAttempts) override;
  void Prepare(NativeContainer* parent, const std::string& userDataSuffix,
               PageSetup pages) override;
  void Close(unsigned timeoutMs) override;
  void Navigate(const std::string& url, const std::vector<RequestHeader>& headers) override;
  using WebViewHost::NavigateToString;
  void NavigateToString(const std::string& html, const std::string& origin) override;
  void ShowLocalPage(const std::string& html) override;
  void SetOfflinePage(const std::string& html) override { state_.offlinePage = html; }
  void AddScriptOnDocumentCreated(const std::string& script) override;
  void ApplySettings() override;
  void GoBack() override;
  void Reload() override;
  bool PostWebMessage(const std::string& json) override;
  void ShowSystemPrintDialog() override { webkit::ShowPrintDialog(state_); }
  bool IsReady() const override { return state_.view != nullptr && !state_.closed; }

  WebKitWebView* View() const { return state_.view; }

 private:
  // One attempt in a prepared folder: the engine comes up, or the attempt
  // records the stage it ended at and its code.
  void RunAttempt(const std::string& folder, webkit::Attempt& attempt);
  // Waits for an attempt whose engine has started.
  void AwaitAttempt(webkit::Attempt& attempt);
  // The prepared engine, taken over when it serves these pages; otherwise
  // it is discarded. Nothing when there was none or it failed.
  std::optional<StartResult> TakePrepared(GtkWidget* parent, const std::string& userDataSuffix,
                                          PageSetup& pages);

  HostState state_;
  // What Prepare started.
  struct Prepared {
    GtkWidget* parent = nullptr;
    std::string suffix;
    std::string folder;
    webkit::Attempt attempt;
  };
  std::unique_ptr<Prepared> prepared_;
};

void WebKitHost::RunAttempt(const std::string& folder, webkit::Attempt& attempt) {
  HostState& d = state_;
  std::int32_t hr = kFailed;
  const char* stage = "Pending";
  if (d.parent == nullptr) {
    attempt.completed = true;
    attempt.hr = kAborted;
    attempt.stage = "ApplicationQuitDuringInitialization";
    return;
  }
  if (!webkit::StartEngine(d, folder, hr, stage)) {
    attempt.completed = true;
    attempt.hr = hr;
    attempt.stage = stage;
    return;
  }
  AwaitAttempt(attempt);
}

void WebKitHost::AwaitAttempt(webkit::Attempt& attempt) {
  HostState& d = state_;
  attempt.loop = g_main_loop_new(nullptr, FALSE);
  const guint timer = g_timeout_add_seconds(
      kStartTimeoutSeconds,
      [](gpointer data) -> gboolean {
        static_cast<HostState*>(data)->CompleteAttempt(FailureFromErrno(ETIMEDOUT),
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

void WebKitHost::Prepare(NativeContainer* parent, const std::string& userDataSuffix,
                         PageSetup pages) {
  HostState& d = state_;
  auto* widget = reinterpret_cast<GtkWidget*>(parent);
  if (d.view != nullptr || prepared_ || widget == nullptr || !GTK_IS_CONTAINER(widget) ||
      userDataSuffix.empty()) {
    return;
  }
  d.closed = false;
  d.pages = std::move(pages);
  auto prepared = std::make_unique<Prepared>();
  prepared->parent = widget;
  prepared->suffix = userDataSuffix;
  prepared->folder = webkit::AttemptFolders(webkit::BaseDataFolder(userDataSuffix)).ForAttempt(0);
  const char* folder_stage = nullptr;
  if (webkit::PrepareDataFolder(prepared->folder, folder_stage) != 0) return;
  webkit::WatchParent(d, widget);
  std::int32_t hr = kFailed;
  const char* stage = "Pending";
  // The attempt stays current, so the content rules complete it.
  d.attempt = &prepared->attempt;
  d.startDataFollows = true;
  if (!webkit::StartEngine(d, prepared->folder, hr, stage)) {
    d.attempt = nullptr;
    Close(0);
    d.closed = false;
    return;
  }
  prepared_ = std::move(prepared);
}

std::optional<StartResult> WebKitHost::TakePrepared(GtkWidget* parent,
                                                    const std::string& userDataSuffix,
                                                    PageSetup& pages) {
  if (!prepared_) return std::nullopt;
  HostState& d = state_;
  std::unique_ptr<Prepared> prepared = std::move(prepared_);
  const auto discard = [&d, this](unsigned timeoutMs) {
    Close(timeoutMs);
    d.attempt = nullptr;
  };
  // The content rules were compiled for the pin table then: another table
  // needs other rules.
  if (d.view == nullptr || prepared->parent != parent || prepared->suffix != userDataSuffix ||
      pages.contentRules != d.pages.contentRules ||
      (prepared->attempt.completed && prepared->attempt.hr < 0)) {
    discard(0);
    d.closed = false;
    return std::nullopt;
  }
  // The web process started ahead gets these pages' start data now, before
  // any page of theirs; any later one at its start.
  d.pages = std::move(pages);
  webkit::SendStartData(d);
  d.attempt = &prepared->attempt;
  if (!prepared->attempt.completed) AwaitAttempt(prepared->attempt);
  d.attempt = nullptr;
  if (prepared->attempt.hr >= 0 && d.view != nullptr) {
    return "WebView2 initialized with " + RuntimeText() + "; userData=" + prepared->folder;
  }
  if (prepared->attempt.hr == kAborted) {
    AttemptRecord record;
    record.Failed(kAborted, prepared->attempt.stage, prepared->folder);
    discard(5000);
    return record.ToFailure(RuntimeText());
  }
  discard(0);
  d.closed = false;
  return std::nullopt;
}

StartResult WebKitHost::Initialize(NativeContainer* parent, const std::string& userDataSuffix,
                                   PageSetup pages, int maxAttempts) {
  HostState& d = state_;
  if (std::optional<StartResult> taken =
          TakePrepared(reinterpret_cast<GtkWidget*>(parent), userDataSuffix, pages)) {
    if (*taken) {
      gtk_widget_show(GTK_WIDGET(d.view));
      webkit::WatchNetworkProcess(d);
    }
    return std::move(*taken);
  }
  // A host brought up before is shut down first.
  if (d.view != nullptr) Close(5000);
  d.closed = false;
  d.pages = std::move(pages);

  auto* widget = reinterpret_cast<GtkWidget*>(parent);
  if (widget == nullptr || !GTK_IS_CONTAINER(widget) || userDataSuffix.empty()) {
    return StartFailure{kInvalidArgument, kInvalidArgumentText};
  }
  webkit::WatchParent(d, widget);

  const std::string runtime = RuntimeText();
  const webkit::AttemptFolders folders(webkit::BaseDataFolder(userDataSuffix));
  const int attempts = std::max(1, maxAttempts);
  AttemptRecord record;
  record.lastFolder = folders.Base();

  for (int i = 0; i < attempts; ++i) {
    const std::string folder = folders.ForAttempt(i);
    const char* folder_stage = nullptr;
    if (const std::int32_t hr = webkit::PrepareDataFolder(folder, folder_stage); hr != 0) {
      record.Failed(hr, folder_stage, folder);
      continue;
    }
    webkit::Attempt attempt;
    d.attempt = &attempt;
    RunAttempt(folder, attempt);
    d.attempt = nullptr;

    if (attempt.hr >= 0 && d.view != nullptr) {
      gtk_widget_show(GTK_WIDGET(d.view));
      webkit::WatchNetworkProcess(d);
      return "WebView2 initialized with " + runtime + "; userData=" + folder;
    }
    record.Failed(attempt.hr, attempt.stage, folder);
    GtkWidget* still_there = d.parent;  // null once destroyed
    Close(5000);
    if (i + 1 < attempts) {
      d.closed = false;
      if (still_there != nullptr) webkit::WatchParent(d, still_there);
    }
  }
  return record.ToFailure(runtime);
}

void WebKitHost::Close(unsigned timeoutMs) {
  HostState& d = state_;
  if (d.closed) return;
  d.closed = true;
  // Closed from a handler that ran inside Initialize's wait (the window went
  // away): that attempt ends here, so Initialize can return.
  d.CompleteAttempt(kAborted, "ApplicationQuitDuringInitialization");
  if (prepared_) {
    if (d.attempt == &prepared_->attempt) d.attempt = nullptr;
    prepared_.reset();
  }
  const std::set<pid_t> pids = std::move(d.webProcesses);
  d.webProcesses.clear();
  webkit::StopWatchingNetworkProcess(d);
  d.localPagePending = d.localPageShown = d.pageShown = false;
  d.documentScripts.clear();
  d.documentScriptsOut = false;
  // The engine ends a context's web processes when the context goes.
  webkit::ReleaseEngine(d);
  webkit::WaitForProcesses(pids, timeoutMs);
  d.folderLock.Release();
  webkit::StopWatchingParent(d);
}

void AddDocumentScript(HostState& state, const std::string& script) {
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(state.content, user_script);
  webkit_user_script_unref(user_script);
}

// The program navigates: a page of its own that shows is left, and the
// scripts come back for the pages that follow.
void LeaveLocalPage(HostState& state) {
  state.localPagePending = false;
  state.localPageShown = false;
  if (!state.documentScriptsOut) return;
  state.documentScriptsOut = false;
  for (const std::string& script : state.documentScripts) AddDocumentScript(state, script);
}

void WebKitHost::Navigate(const std::string& url, const std::vector<RequestHeader>& headers) {
  if (state_.view == nullptr) return;
  LeaveLocalPage(state_);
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

void WebKitHost::NavigateToString(const std::string& html, const std::string& origin) {
  if (state_.view == nullptr) return;
  LeaveLocalPage(state_);
  // The engine gives the page the base address's origin; none is opaque.
  const std::string base = origin.empty() ? std::string() : origin + "/";
  webkit_web_view_load_html(state_.view, html.c_str(), base.empty() ? nullptr : base.c_str());
}

void WebKitHost::ShowLocalPage(const std::string& html) {
  if (state_.view == nullptr) return;
  // None of the pages' scripts runs on it (a watermark, a print button, a
  // platform's page script).
  if (!state_.documentScriptsOut) {
    webkit_user_content_manager_remove_all_scripts(state_.content);
    state_.documentScriptsOut = true;
  }
  // Taken as shown once committed: navigations from it come after that.
  state_.localPageShown = false;
  state_.localPagePending = true;
  // As an alternate page for about:blank: no site's origin, no request, and
  // the engine's reload cannot fetch anything with it.
  webkit_web_view_load_alternate_html(state_.view, html.c_str(), "about:blank", nullptr);
}

void WebKitHost::AddScriptOnDocumentCreated(const std::string& script) {
  if (state_.view == nullptr) return;
  state_.documentScripts.push_back(script);
  if (!state_.documentScriptsOut) AddDocumentScript(state_, script);
}

void WebKitHost::ApplySettings() {
  if (state_.view == nullptr) return;
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(state_.view), FALSE);
  state_.contextMenuEnabled = false;
  webkit_web_view_set_zoom_level(state_.view, 1.0);
}

void WebKitHost::GoBack() {
  // From the program's own page there is no way back: only its reload.
  if (state_.localPageShown || state_.localPagePending) return;
  if (state_.view != nullptr && webkit_web_view_can_go_back(state_.view)) {
    webkit_web_view_go_back(state_.view);
  }
}

void WebKitHost::Reload() {
  if (state_.view == nullptr) return;
  if (state_.localPageShown || state_.localPagePending) {
    if (state_.owner.onLocalPageReload) state_.owner.onLocalPageReload();
    return;
  }
  webkit_web_view_reload(state_.view);
}

bool WebKitHost::PostWebMessage(const std::string& json) {
  if (state_.view == nullptr) return false;
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  if (value.is_discarded()) return false;
  // The text reaches the page as a string argument and is parsed there:
  // nothing of it is ever read as code.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(text.c_str()));
  webkit_web_view_call_async_javascript_function(
      state_.view, "window.chrome.webview._mivoraReceive(JSON.parse(message));", -1,
      g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace

std::int32_t FailureFromErrno(int error) {
  if (error <= 0) return kFailed;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

std::unique_ptr<WebViewHost> CreateWebViewHost(std::string webExtensionFolder) {
  return std::make_unique<WebKitHost>(std::move(webExtensionFolder));
}

void ReportInterceptedConnection(const std::string& host) {
  const GSourceFunc deliver = [](gpointer data) -> gboolean {
    const std::string& refused = *static_cast<std::string*>(data);
    // A slot may close or destroy hosts: each is looked up again.
    const std::set<WebKitHost*> hosts = LiveHosts();
    for (WebKitHost* live : hosts) {
      if (LiveHosts().count(live) == 0) continue;
      try {
        live->ReportPinFailure(refused);
      } catch (...) {
      }
    }
    return G_SOURCE_REMOVE;
  };
  const GDestroyNotify done = [](gpointer data) { delete static_cast<std::string*>(data); };
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, new std::string(host), done);
}

WebKitWebView* WebKitViewOf(WebViewHost& host) {
  auto* ours = dynamic_cast<WebKitHost*>(&host);
  return ours != nullptr ? ours->View() : nullptr;
}

namespace webkit {

void HostState::CompleteAttempt(std::int32_t hr, const char* stage) {
  if (attempt == nullptr || attempt->completed) return;
  attempt->completed = true;
  attempt->hr = hr;
  attempt->stage = stage;
  if (attempt->loop != nullptr) g_main_loop_quit(attempt->loop);
}

StartFailure StartFailureAt(std::int32_t hr, const std::string& stage, const std::string& folder) {
  AttemptRecord record;
  record.Failed(hr, stage, folder);
  return record.ToFailure(RuntimeText());
}

void HostState::Later(std::function<void(HostState&)> fn, unsigned delayMs) {
  struct Call {
    HostState* state;
    std::function<void(HostState&)> fn;
    guint id = 0;
  };
  auto* call = new Call{this, std::move(fn)};
  const GSourceFunc run = [](gpointer data) -> gboolean {
    auto* c = static_cast<Call*>(data);
    c->state->pendingSources.erase(c->id);
    try {
      c->fn(*c->state);
    } catch (...) {
    }
    return G_SOURCE_REMOVE;
  };
  const GDestroyNotify done = [](gpointer data) { delete static_cast<Call*>(data); };
  call->id = delayMs == 0 ? g_idle_add_full(G_PRIORITY_DEFAULT, run, call, done)
                          : g_timeout_add_full(G_PRIORITY_DEFAULT, delayMs, run, call, done);
  pendingSources.insert(call->id);
}

}  // namespace webkit

}  // namespace tavrin::WebView
