// The web host on WebKitGTK, as the files that each do one of its jobs share
// it: web_view_webkit.cpp (the host: start-up attempts, closing, driving the
// view), web_view_data_folder.cpp (the browser-data folder and its lock),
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
#include "platform/web_view.h"

namespace tavrin::WebView::webkit {

// One start-up attempt: it succeeds once the view is there and the content
// rules are in place. The engine starts a web process with the first load (a
// prepared host, ahead of it), and that load waits for the extension's word
// (see HostState::policyConfirmed).
struct Attempt {
  bool completed = false;
  std::int32_t hr = kPending;
  std::string stage = "Pending";
  GMainLoop* loop = nullptr;
};

// A host's engine objects and state.
struct HostState {
  HostState(WebViewHost& owner, std::string extensionFolder)
      : owner(owner), extensionFolder(std::move(extensionFolder)) {}

  WebViewHost& owner;  // its callback slots
  const std::string extensionFolder;
  PageSetup pages;
  bool closed = false;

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
  // Shown in place of a main-frame page whose server cannot be reached.
  std::string offlinePage;
  // The address the main frame's current load started with.
  std::string startedUri;
  // The program's own page (ShowLocalPage): asked for, and shown (committed).
  bool localPagePending = false;
  bool localPageShown = false;
  // Some page of the window's has been committed in the main frame since the
  // web process started: a failed load then leaves it on screen.
  bool pageShown = false;
  // The scripts run in every document, kept so that they can be taken out
  // while the program's own page shows (none runs there) and put back.
  std::vector<std::string> documentScripts;
  bool documentScriptsOut = false;
  // The engine's network process while it runs: its pidfd and main-loop
  // watch.
  platform::UniqueFd networkProcessFd;
  guint networkProcessWatch = 0;

  Attempt* attempt = nullptr;

  // A web process's extension said it took its start data (its policy is in
  // force), or that it could not. Until one has, main-frame navigations are
  // held: a web process whose extension did not load would police nothing.
  // The word normally comes before the first navigation's decision, on the
  // same channel.
  bool policyConfirmed = false;
  bool policyRefused = false;
  std::vector<WebKitPolicyDecision*> heldNavigations;  // our references
  // The first held navigation started the wait for that word; a refusal or
  // the end of the wait has been reported (onStartFailed).
  bool policyAwaited = false;
  bool policyFailureReported = false;
  // The folder the engine runs in, for the failure text.
  std::string dataFolder;

  // The main frame's current load.
  bool loadFailed = false;
  NavigationError loadError = NavigationError::kNone;

  // While an attempt runs, the view's events belong to its empty page and
  // are not passed on.
  bool Initializing() const { return attempt != nullptr && !attempt->completed; }
  void CompleteAttempt(std::int32_t hr, const char* stage);
  // Runs fn on the main loop soon (or after delayMs), unless the host
  // closes first.
  void Later(std::function<void(HostState&)> fn, unsigned delayMs = 0);
};

// web_view_webkit.cpp: a failure in the words of Initialize's status text.
StartFailure StartFailureAt(std::int32_t hr, const std::string& stage, const std::string& folder);

// web_view_engine.cpp: the engine for one attempt in folder, in the parent
// container; false with the failure code and stage when it cannot start.
bool StartEngine(HostState& state, const std::string& folder, std::int32_t& hr, const char*& stage);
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

// The first navigation is held: the extension's word is awaited from now
// on, for the start time at most.
void AwaitPolicy(HostState& state);

// web_view_signals.cpp
void ConnectViewSignals(HostState& state);
// The extension's word came (policyConfirmed or policyRefused set): the held
// navigations are decided now.
void DecideHeldNavigations(HostState& state);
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

// web_view_print.cpp
void ShowPrintDialog(HostState& state);

}  // namespace tavrin::WebView::webkit
