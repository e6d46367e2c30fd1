// The web host on WebKitGTK: the engine's floor under the engine-neutral half
// (web_view_host_base.h), as the files that each do one of its jobs share it:
// web_view_webkit.cpp (the host: the engine calls the neutral half makes),
// web_view_data_folder.cpp (the browser-data folder and its lock),
// web_view_engine.cpp (web context, settings and view),
// web_view_extension_channel.cpp (start data and the extension's messages),
// web_view_signals.cpp (the view's signals), web_view_process_wait.cpp,
// web_view_process_watch.cpp,
// web_view_print.cpp and web_view_containment.cpp. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "platform/linux/web_view_data_folder.h"
#include "platform/web_view_host_base.h"

namespace tavrin::platform::WebView::webkit {

class WebKitHost;

// A host's engine objects and state.
struct HostState {
  HostState(WebKitHost& host, std::string extensionFolder)
      : host(host), extensionFolder(std::move(extensionFolder)) {}

  WebKitHost& host;  // its callback slots and engine-neutral state
  const std::string extensionFolder;

  GtkWidget* parent = nullptr;
  gulong parentDestroyHandler = 0;
  FolderLock folderLock;
  WebKitWebsiteDataManager* dataManager = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitWebView* view = nullptr;  // our own reference
  // A prepared host starts its web process ahead of the pages, through an
  // unseen empty view the real one is related to (so both share it); the
  // process has no start data until Initialize sends them.
  bool startDataFollows = false;
  WebKitWebView* warmUpView = nullptr;  // our own reference
  GCancellable* rulesCompilation = nullptr;
  // Reported by the extension in each web process; Close waits for them.
  std::set<pid_t> webProcesses;
  bool contextMenuEnabled = true;
  std::set<guint> pendingSources;
  // The address the main frame's current load started with.
  std::string startedUri;
  // The engine's network process while it runs: its pidfd and main-loop
  // watch.
  platform::UniqueFd networkProcessFd;
  guint networkProcessWatch = 0;

  // The main frame's current load.
  bool loadFailed = false;
  NavigationError loadError = NavigationError::kNone;

  // Runs fn on the main loop soon (or after delayMs), unless the host
  // lets go of the engine first.
  void Later(std::function<void(HostState&)> fn, unsigned delayMs = 0);
};

// The host on WebKitGTK: the engine-neutral half, and the engine's floor.
class WebKitHost final : public WebViewHostBase {
 public:
  explicit WebKitHost(std::string extensionFolder);
  ~WebKitHost() override;

  void ReportPinFailure(const std::string& host);
  WebKitWebView* View() const { return state_.view; }

 protected:
  std::string RuntimeText() const override;
  bool IsContainer(NativeContainer* container) const override;
  std::vector<std::string> DataFolders(const std::string& userDataSuffix, int attempts) override;
  EngineStep PrepareDataFolder(const std::string& folder) override;
  void WatchContainer(NativeContainer* container) override;
  bool ContainerPresent() const override { return state_.parent != nullptr; }
  EngineStep StartEngine(const std::string& folder, bool pagesFollow) override;
  void AwaitAttempt(Attempt& attempt, std::chrono::seconds timeout) override;
  void SendStartData() override;
  void ShowView() override;
  bool HasView() const override { return state_.view != nullptr; }
  void ReleaseEngine() override;
  void ShutDownEngine(unsigned timeoutMs) override;
  void Later(std::function<void()> fn, unsigned delayMs) override;
  void LoadUri(const std::string& url, const std::vector<RequestHeader>& headers) override;
  void LoadHtml(const std::string& html, const std::string& origin) override;
  void LoadLocalPage(const std::string& html) override;
  void InstallScript(const std::string& script) override;
  void RemoveScripts() override;
  void ApplyViewSettings() override;
  void GoBackInHistory() override;
  void ReloadPage() override;
  void PostToPage(const std::string& json) override;
  std::string RunPrinterDialog(const std::vector<PrinterInfo>& printers) override;
  platform::PrinterState PrinterStateOf(const std::string& printer) override;
  void PrintTo(const std::string& printer, std::function<void(PrintJobEnd)> done) override;
  const void* ViewIdentity() const override { return state_.view; }

 private:
  HostState state_;
};

// web_view_engine.cpp: the engine for one attempt in folder, in the parent
// container; the failure code and stage when it cannot start.
EngineStep StartEngine(HostState& state, const std::string& folder);
// Lets go of every engine object and pending call (the engine then ends the
// web processes).
void ReleaseEngine(HostState& state);

// web_view_extension_channel.cpp
// Whether folder holds the extension.
bool ExtensionPresent(const std::string& folder);
// Loads the extension into the context's web processes with the start data,
// takes their messages and answers the requests they refuse.
void OpenExtensionChannel(HostState& state);
// Passes the view's page messages on to onWebMessage.
void ListenToPageMessages(HostState& state);
// The pages are known: a web process started ahead of them gets its start
// data now (the later ones get them at their start).
void SendStartData(HostState& state);

// web_view_signals.cpp
void ConnectViewSignals(HostState& state);
// Follows the parent container: once it is destroyed, an attempt under way
// ends and a running host lets go of the engine.
void WatchParent(HostState& state, GtkWidget* parent);
void StopWatchingParent(HostState& state);

// web_view_process_watch.cpp: follows the engine's network process, once it
// runs; when it ends while the host runs, onProcessGone. Cheap to call again.
void WatchNetworkProcess(HostState& state);
void StopWatchingNetworkProcess(HostState& state);

// web_view_process_wait.cpp: returns once every process of pids has ended,
// or after timeoutMs; the main loop runs meanwhile.
void WaitForProcesses(const std::set<pid_t>& pids, unsigned timeoutMs);

// web_view_print.cpp: the printer dialog over the view's window, and a print
// job of the view's page; done runs only while the view is there.
std::string ChoosePrinter(HostState& state, const std::vector<PrinterInfo>& printers);
void PrintPage(HostState& state, const std::string& printer, std::function<void(PrintJobEnd)> done);

}  // namespace tavrin::platform::WebView::webkit
