// The web host's engine-neutral half: start-up attempts and their status
// texts, taking over a prepared browser, orderly closing, the pages' scripts
// and the program's own page, navigations held until the request policy is
// in force, and the print flow's outcomes. An engine derives from it and
// implements the small floor below (the "engine's floor" methods), which only
// calls the engine; it reports the engine's events through the methods for
// the engine. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printers.h"
#include "platform/web_view.h"

namespace tavrin::platform::WebView {

// One start-up attempt: it succeeds once the engine says its view is there
// and the content rules are in place (AttemptCompleted).
struct Attempt {
  bool completed = false;
  std::int32_t code = kPending;
  std::string stage = "Pending";
  // Set by the engine while it waits for the attempt: ends the wait.
  std::function<void()> wake;
};

// An engine step that failed (code below 0) at a stage of the status text,
// or succeeded (code 0).
struct EngineStep {
  std::int32_t code = 0;
  std::string stage;
};

// A main-frame navigation the engine asks about. Its answer may wait: the
// host keeps it until the request policy is in force, and refuses it when the
// engine goes.
class EngineNavigation {
 public:
  EngineNavigation(std::string uri, bool userGesture)
      : uri_(std::move(uri)), user_gesture_(userGesture) {}
  virtual ~EngineNavigation() = default;
  EngineNavigation(const EngineNavigation&) = delete;
  EngineNavigation& operator=(const EngineNavigation&) = delete;

  const std::string& Uri() const { return uri_; }
  bool UserGesture() const { return user_gesture_; }
  // The answer of a navigation that waited.
  virtual void Go() = 0;
  virtual void Refuse() = 0;

 private:
  std::string uri_;
  bool user_gesture_ = false;
};

// What the host says of a navigation the engine asks about.
enum class NavigationAnswer {
  kGo,
  kRefuse,
  kWait,  // kept by the host, answered through EngineNavigation later
};

// How a print job the engine ran ended.
struct PrintJobEnd {
  bool failed = false;
  bool printerMissing = false;  // the engine could not find the printer
  // The job ended in a state the engine does not name.
  bool unknown = false;
  // The job never started, and why (the engine lacks what printing needs).
  std::optional<PrintOutcome> notStarted;
};

// What a print job's end and its printer's state come to.
PrintOutcome PrintJobOutcome(const PrintJobEnd& end, platform::PrinterState printer);

class WebViewHostBase : public WebViewHost {
 public:
  // An engine whose content rules are not in place within this time is taken
  // as failed. (The web process's own word is awaited with the first page.)
  static constexpr std::chrono::seconds kStartTimeout{60};
  // A request policy that has not said it is in force within this time after
  // the first navigation is taken as failed: no page loads without it.
  static constexpr unsigned kPolicyWaitMs = 30000;

  // The engine's destructor closes the host (Close calls into the engine).
  ~WebViewHostBase() override;

  Result<std::string, StartFailure> Initialize(NativeContainer* parent,
                                               const std::string& userDataSuffix, PageSetup pages,
                                               int maxAttempts) final;
  void Prepare(NativeContainer* parent, const std::string& userDataSuffix, PageSetup pages) final;
  void Close(unsigned timeoutMs) final;
  void Navigate(const std::string& url, const std::vector<RequestHeader>& headers) final;
  using WebViewHost::NavigateToString;
  void NavigateToString(const std::string& html, const std::string& origin) final;
  void SetOfflinePage(const std::string& html) final { offline_page_ = html; }
  void ShowLocalPage(const std::string& html) final;
  void AddScriptOnDocumentCreated(const std::string& script) final;
  void ApplySettings() final;
  void GoBack() final;
  void Reload() final;
  bool PostWebMessage(const std::string& json) final;
  void ShowSystemPrintDialog() final;
  bool IsReady() const final { return HasView() && !closed_; }

  // --- For the engine: what it reads -------------------------------------------------
  const PageSetup& Pages() const { return pages_; }
  const std::string& OfflinePage() const { return offline_page_; }
  bool Closed() const { return closed_; }
  // While an attempt runs, the view's events belong to its empty page and
  // are not passed on.
  bool Initializing() const { return attempt_ != nullptr && !attempt_->completed; }
  // The program's own page (ShowLocalPage) is committed in the main frame.
  bool LocalPageShown() const { return local_page_shown_; }
  // Some page of the window's has been committed in the main frame since the
  // page process started: a failed load then leaves it on screen.
  bool PageShown() const { return page_shown_; }
  // A failure in the words of Initialize's status text.
  StartFailure FailureAt(std::int32_t code, const std::string& stage,
                         const std::string& folder) const;

  // --- For the engine: what it tells -------------------------------------------------
  // The attempt under way ended (no attempt, or one ended before: nothing).
  void AttemptCompleted(std::int32_t code, const std::string& stage);
  // The init window's pages learned a new API base URL.
  void ApiBaseLearned(const std::string& origin) { pages_.start.apiBaseUrl = origin; }
  // A main-frame navigation: the answer, or kWait when the host keeps it.
  NavigationAnswer DecideNavigation(std::unique_ptr<EngineNavigation> navigation);
  // The page process said whether the request policy is in force. One that
  // is not makes every navigation refused from then on.
  void PolicyWord(bool inForce);
  // The main frame committed a page.
  void PageCommitted();
  // A page asked for a new window at uri.
  void NewWindowRequested(const std::string& uri);
  // The page went away on its own (not on Close); onProcessGone follows.
  void PageProcessGone(ProcessGone why);
  // The container went away: an attempt under way ends, and a running host
  // lets go of the engine.
  void ContainerGone();

 protected:
  WebViewHostBase();

  // --- The engine's floor ---------------------------------------------------------------
  // The engine's name and version, for the status texts.
  virtual std::string RuntimeText() const = 0;
  // Whether the view can be placed in container.
  virtual bool IsContainer(NativeContainer* container) const = 0;
  // The browser-data folders of up to `attempts` attempts: the first is the
  // base folder of userDataSuffix, the others recovery folders fresh for
  // this start-up.
  virtual std::vector<std::string> DataFolders(const std::string& userDataSuffix, int attempts) = 0;
  // Makes folder ready for an engine.
  virtual EngineStep PrepareDataFolder(const std::string& folder) = 0;
  // Follows the container until StopWatching (part of ShutDownEngine): its
  // end reaches ContainerGone.
  virtual void WatchContainer(NativeContainer* container) = 0;
  virtual bool ContainerPresent() const = 0;
  // The engine in folder, with its view in the watched container; it
  // completes the current attempt later. pagesFollow: a browser prepared
  // ahead of its pages, whose page process waits for SendStartData.
  virtual EngineStep StartEngine(const std::string& folder, bool pagesFollow) = 0;
  // Runs the main loop until attempt.completed, at most for timeout.
  virtual void AwaitAttempt(Attempt& attempt, std::chrono::seconds timeout) = 0;
  // A browser prepared ahead gets its pages' start data now.
  virtual void SendStartData() = 0;
  // The host is up: the view shows.
  virtual void ShowView() = 0;
  virtual bool HasView() const = 0;
  // Lets go of every engine object and pending call (Later).
  virtual void ReleaseEngine() = 0;
  // Close's part: the engine goes (ReleaseEngine), its processes get up to
  // timeoutMs to end, and the folder and container are let go.
  virtual void ShutDownEngine(unsigned timeoutMs) = 0;
  // Runs fn on the main loop soon (or after delayMs), unless the engine is
  // released first.
  virtual void Later(std::function<void()> fn, unsigned delayMs) = 0;

  // The view's pages.
  virtual void LoadUri(const std::string& url, const std::vector<RequestHeader>& headers) = 0;
  virtual void LoadHtml(const std::string& html, const std::string& origin) = 0;
  virtual void LoadLocalPage(const std::string& html) = 0;
  virtual void InstallScript(const std::string& script) = 0;
  virtual void RemoveScripts() = 0;
  virtual void ApplyViewSettings() = 0;
  virtual void GoBackInHistory() = 0;
  virtual void ReloadPage() = 0;
  // Hands the page a JSON text (checked already).
  virtual void PostToPage(const std::string& json) = 0;

  // Printing: the printer dialog (the chosen printer, or empty), the
  // printer's state, and a print job of the view's page that reports its
  // end, unless the view went away first.
  virtual std::string RunPrinterDialog(const std::vector<PrinterInfo>& printers) = 0;
  virtual platform::PrinterState PrinterStateOf(const std::string& printer) = 0;
  virtual void PrintTo(const std::string& printer, std::function<void(PrintJobEnd)> done) = 0;
  // Tells one view from the next (the view a printer dialog opened over).
  virtual const void* ViewIdentity() const = 0;

  // For an engine that loses its scripts with its page process: installs
  // them again, unless the program's own page shows.
  void ReinstallScripts();

 private:
  struct Prepared;
  using StartResult = Result<std::string, StartFailure>;

  StartResult StartedText(const std::string& folder) const;
  void RunAttempt(const std::string& folder, Attempt& attempt);
  void WaitFor(Attempt& attempt);
  std::optional<StartResult> TakePrepared(NativeContainer* parent,
                                          const std::string& userDataSuffix, PageSetup& pages);
  void LeaveLocalPage();
  NavigationAnswer Answer(const EngineNavigation& navigation);
  void AwaitPolicy();
  void ReportPolicyFailure(std::int32_t code);
  void AnswerHeldNavigations();
  void DropHeldNavigations();
  void FinishPrint(PrintOutcome outcome);

  PageSetup pages_;
  bool closed_ = false;
  std::string offline_page_;
  // The folder the engine runs in, for the failure texts.
  std::string data_folder_;
  Attempt* attempt_ = nullptr;
  std::unique_ptr<Prepared> prepared_;

  // The program's own page: asked for, and shown (committed).
  bool local_page_pending_ = false;
  bool local_page_shown_ = false;
  bool page_shown_ = false;
  // The scripts run in every document, kept so that they can be taken out
  // while the program's own page shows (none runs there) and put back.
  std::vector<std::string> scripts_;
  bool scripts_out_ = false;

  // The page process said the request policy is in force, or that it is not.
  // Until one has, main-frame navigations wait: a process without it would
  // police nothing. The word normally comes before the first navigation.
  bool policy_in_force_ = false;
  bool policy_refused_ = false;
  std::vector<std::unique_ptr<EngineNavigation>> held_;
  // The first held navigation started the wait for that word; a failure has
  // been reported (onStartFailed).
  bool policy_awaited_ = false;
  bool policy_failure_reported_ = false;
};

}  // namespace tavrin::platform::WebView
