// The web host's engine-neutral half on a fake engine: start-up attempts and
// their texts, the prepared browser, the pages' scripts, navigations held for
// the request policy's word, the program's own page and the print outcomes.
#include "platform/web_view_host_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_view_start_status.h"

namespace tavrin::platform::WebView {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using StartResult = Result<std::string, StartFailure>;

constexpr char kRuntime[] = "Fake 1.2.3";
constexpr std::int32_t kNoSpace = static_cast<std::int32_t>(0x8007001Cu);
constexpr std::int32_t kLocked = static_cast<std::int32_t>(0x8007000Bu);

// A navigation of the fake engine, whose answer goes to a shared log.
class FakeNavigation final : public EngineNavigation {
 public:
  FakeNavigation(std::string uri, bool userGesture, std::vector<std::string>& log)
      : EngineNavigation(std::move(uri), userGesture), log_(log) {}
  void Go() override { log_.push_back("go " + Uri()); }
  void Refuse() override { log_.push_back("refuse " + Uri()); }

 private:
  std::vector<std::string>& log_;
};

// An engine that does what it is told: it starts unless a folder is set to
// fail, completes an attempt while it is awaited (by default), and keeps its
// scripts and loads where the test sees them.
class FakeEngineHost final : public WebViewHostBase {
 public:
  ~FakeEngineHost() override { Close(0); }

  // --- What the test sets ---
  std::map<std::string, EngineStep> folderFailures;  // by folder
  std::map<std::string, EngineStep> startFailures;   // by folder
  // Runs while an attempt is awaited; by default the content rules are in place.
  std::function<void(FakeEngineHost&)> duringWait = [](FakeEngineHost& host) {
    host.AttemptCompleted(0, "Complete");
  };
  std::string chosenPrinter;
  std::function<void()> duringPrinterDialog;
  std::map<std::string, platform::PrinterState> printerStates;

  // --- What the test reads ---
  std::vector<std::string> started;    // "<folder>" or "<folder> ahead"
  std::vector<std::string> installed;  // the engine's scripts now
  int scriptRemovals = 0;
  std::vector<std::string> loads;
  int startDataSent = 0;
  int shutDowns = 0;
  std::function<void(PrintJobEnd)> printJob;
  std::vector<std::string> navigationLog;

  // --- What the test drives ---
  NavigationAnswer Navigation(const std::string& uri, bool userGesture = false) {
    return DecideNavigation(std::make_unique<FakeNavigation>(uri, userGesture, navigationLog));
  }
  // The main loop: calls due soon; with `timePasses`, the timed ones too.
  void RunLater(bool timePasses = false) {
    while (true) {
      auto due = std::find_if(later_.begin(), later_.end(), [timePasses](const auto& call) {
        return timePasses || call.second == 0;
      });
      if (due == later_.end()) return;
      std::function<void()> fn = std::move(due->first);
      later_.erase(due);
      fn();
    }
  }
  void DestroyContainer() {
    container_ = nullptr;
    ContainerGone();
  }
  void LoseView() { view_ = false; }
  using WebViewHostBase::ReinstallScripts;

 protected:
  std::string RuntimeText() const override { return kRuntime; }
  bool IsContainer(NativeContainer* container) const override { return container == Container(); }
  std::vector<std::string> DataFolders(const std::string& suffix, int attempts) override {
    std::vector<std::string> folders = {"/data/" + suffix};
    for (int i = 1; i < attempts; ++i)
      folders.push_back(folders[0] + "_Recovery_" + std::to_string(i));
    return folders;
  }
  EngineStep PrepareDataFolder(const std::string& folder) override {
    const auto failure = folderFailures.find(folder);
    return failure != folderFailures.end() ? failure->second : EngineStep{};
  }
  void WatchContainer(NativeContainer* container) override { container_ = container; }
  bool ContainerPresent() const override { return container_ != nullptr; }
  EngineStep StartEngine(const std::string& folder, bool pagesFollow) override {
    started.push_back(pagesFollow ? folder + " ahead" : folder);
    const auto failure = startFailures.find(folder);
    if (failure != startFailures.end()) return failure->second;
    view_ = true;
    return {};
  }
  void AwaitAttempt(Attempt& /*attempt*/, std::chrono::seconds timeout) override {
    EXPECT_EQ(timeout, kStartTimeout);
    if (duringWait) duringWait(*this);
  }
  void SendStartData() override { ++startDataSent; }
  void ShowView() override {}
  bool HasView() const override { return view_; }
  void ReleaseEngine() override {
    view_ = false;
    installed.clear();
    later_.clear();
  }
  void ShutDownEngine(unsigned /*timeoutMs*/) override {
    ++shutDowns;
    ReleaseEngine();
    container_ = nullptr;
  }
  void Later(std::function<void()> fn, unsigned delayMs) override {
    later_.emplace_back(std::move(fn), delayMs);
  }
  void LoadUri(const std::string& url,
               const std::vector<platform::RequestHeader>& /*headers*/) override {
    loads.push_back(url);
  }
  void LoadHtml(const std::string& html, const std::string& /*origin*/) override {
    loads.push_back(html);
  }
  void LoadLocalPage(const std::string& html) override { loads.push_back("local " + html); }
  void InstallScript(const std::string& script) override { installed.push_back(script); }
  void RemoveScripts() override {
    installed.clear();
    ++scriptRemovals;
  }
  void ApplyViewSettings() override {}
  void GoBackInHistory() override { loads.push_back("back"); }
  void ReloadPage() override { loads.push_back("reload"); }
  void PostToPage(const std::string& json) override { loads.push_back("post " + json); }
  std::string RunPrinterDialog(const std::vector<platform::PrinterInfo>& /*printers*/) override {
    if (duringPrinterDialog) duringPrinterDialog();
    return chosenPrinter;
  }
  platform::PrinterState PrinterStateOf(const std::string& printer) override {
    const auto state = printerStates.find(printer);
    return state != printerStates.end() ? state->second : platform::PrinterState::kReady;
  }
  void PrintTo(const std::string& /*printer*/, std::function<void(PrintJobEnd)> done) override {
    printJob = std::move(done);
  }
  const void* ViewIdentity() const override { return view_ ? &view_ : nullptr; }

 public:
  static NativeContainer* Container() {
    static int container;
    return reinterpret_cast<NativeContainer*>(&container);
  }

 private:
  bool view_ = false;
  NativeContainer* container_ = nullptr;
  std::vector<std::pair<std::function<void()>, unsigned>> later_;
};

std::string Hex(std::int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

std::string FailureText(std::int32_t first, const std::string& firstStage, std::int32_t last,
                        const std::string& lastStage, const std::string& folder) {
  return "WebView2 initialization failed. First=" + Hex(first) + " at " + firstStage +
         "; last=" + Hex(last) + " at " + lastStage + "; runtime=" + kRuntime +
         "; lastUserData=" + folder;
}

PageSetup Pages(std::string rules = "[]") {
  PageSetup pages;
  pages.contentRules = std::move(rules);
  return pages;
}

StartResult Start(FakeEngineHost& host, int attempts = 1) {
  return host.Initialize(FakeEngineHost::Container(), "App/Data", Pages(), attempts);
}

TEST(WebViewHostBaseStart, RefusesAMissingContainerOrFolderWithoutAnEngine) {
  int not_a_container = 0;
  const std::vector<std::pair<NativeContainer*, std::string>> cases = {
      {nullptr, "App/Data"},
      {reinterpret_cast<NativeContainer*>(&not_a_container), "App/Data"},
      {FakeEngineHost::Container(), ""},
  };
  for (const auto& [container, suffix] : cases) {
    FakeEngineHost host;
    const StartResult result = host.Initialize(container, suffix, Pages(), 2);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              (StartFailure{kInvalidArgument, "Invalid parent window or user-data folder."}));
    EXPECT_THAT(host.started, IsEmpty());
    EXPECT_FALSE(host.IsReady());
  }
}

// Every way an attempt ends, and what Initialize says of it.
TEST(WebViewHostBaseStart, StatusTextNamesTheFolderOrTheFirstAndLastFailure) {
  const std::string base = "/data/App/Data";
  const std::string recovery = base + "_Recovery_1";
  const std::int32_t timed_out = FailureFromErrno(ETIMEDOUT);
  const struct {
    const char* name;
    int attempts;
    std::function<void(FakeEngineHost&)> arrange;
    std::string status;  // on success
    std::int32_t code;   // on failure
    std::string failure;
    std::vector<std::string> started;
  } cases[] = {
      {"first attempt",
       1,
       [](FakeEngineHost&) {},
       "WebView2 initialized with Fake 1.2.3; userData=" + base,
       0,
       "",
       {base}},
      {"folder refused, then the recovery folder serves",
       2,
       [&](FakeEngineHost& h) {
         h.folderFailures[base] = {kNoSpace, "CreateUserDataFolder"};
       },
       "WebView2 initialized with Fake 1.2.3; userData=" + recovery,
       0,
       "",
       {recovery}},
      {"first and last failure differ",
       2,
       [&](FakeEngineHost& h) {
         h.folderFailures[base] = {kNoSpace, "UserDataFolderWriteTest"};
         h.startFailures[recovery] = {kLocked, "CreateEnvironmentCall"};
       },
       "",
       kNoSpace,
       FailureText(kNoSpace, "UserDataFolderWriteTest", kLocked, "CreateEnvironmentCall", recovery),
       {recovery}},
      {"the content rules never come",
       1,
       [](FakeEngineHost& h) { h.duringWait = nullptr; },
       "",
       timed_out,
       FailureText(timed_out, "CreateControllerCallback", timed_out, "CreateControllerCallback",
                   base),
       {base}},
      // An engine that says it is done without a code of failure, but has no
      // view: a failure all the same.
      {"no view after all",
       1,
       [](FakeEngineHost& h) {
         h.duringWait = [](FakeEngineHost& host) {
           host.LoseView();
           host.AttemptCompleted(0, "Complete");
         };
       },
       "",
       kFailed,
       FailureText(kFailed, "Complete", kFailed, "Complete", base),
       {base}},
      // The window went away: the next attempt does not start an engine.
      {"container gone during the wait",
       2,
       [](FakeEngineHost& h) {
         h.duringWait = [](FakeEngineHost& host) { host.DestroyContainer(); };
       },
       "",
       kAborted,
       FailureText(kAborted, "ApplicationQuitDuringInitialization", kAborted,
                   "ApplicationQuitDuringInitialization", recovery),
       {base}},
      {"closed during the wait",
       1,
       [](FakeEngineHost& h) { h.duringWait = [](FakeEngineHost& host) { host.Close(0); }; },
       "",
       kAborted,
       FailureText(kAborted, "ApplicationQuitDuringInitialization", kAborted,
                   "ApplicationQuitDuringInitialization", base),
       {base}},
  };
  for (const auto& c : cases) {
    FakeEngineHost host;
    c.arrange(host);
    const StartResult result = Start(host, c.attempts);
    EXPECT_EQ(host.started, c.started) << c.name;
    if (!c.status.empty()) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().status;
      EXPECT_EQ(*result, c.status) << c.name;
      EXPECT_TRUE(host.IsReady()) << c.name;
      continue;
    }
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.code) << c.name;
    EXPECT_EQ(result.error().status, c.failure) << c.name;
    EXPECT_FALSE(host.IsReady()) << c.name;
  }
}

TEST(WebViewHostBaseStart, FailureCodesOfTheOperatingSystem) {
  EXPECT_EQ(FailureFromErrno(ENOTDIR), static_cast<std::int32_t>(0x80070014u));
  EXPECT_EQ(FailureFromErrno(0), kFailed);
  EXPECT_EQ(FailureFromErrno(-5), kFailed);
  // A positive code is no failure code: the text still reads as one.
  AttemptRecord record;
  record.Failed(1, "Somewhere", "/f");
  EXPECT_EQ(record.ToFailure(kRuntime).code, kFailed);
}

// The browser prepared while the link is read serves Initialize only with the
// same container, folder and content rules, and only when it did not fail.
TEST(WebViewHostBasePrepared, TakenOverOnlyForTheSamePages) {
  const std::string base = "/data/App/Data";
  int other_container = 0;
  const struct {
    const char* name;
    NativeContainer* container;
    std::string suffix;
    std::string rules;
    bool prepareFails;
    bool takenOver;
  } cases[] = {
      {"same", FakeEngineHost::Container(), "App/Data", "[]", false, true},
      {"other rules", FakeEngineHost::Container(), "App/Data", "[{}]", false, false},
      {"other folder", FakeEngineHost::Container(), "App/Other", "[]", false, false},
      {"other container", reinterpret_cast<NativeContainer*>(&other_container), "App/Data", "[]",
       false, false},
      {"the prepared engine failed", FakeEngineHost::Container(), "App/Data", "[]", true, false},
  };
  for (const auto& c : cases) {
    FakeEngineHost host;
    host.Prepare(FakeEngineHost::Container(), "App/Data", Pages());
    ASSERT_THAT(host.started, ElementsAre(base + " ahead")) << c.name;
    EXPECT_TRUE(host.Initializing()) << "the engine's events are not the window's yet";
    // The content rules arrive while the link is read.
    host.AttemptCompleted(c.prepareFails ? kFailed : 0, "CreateEnvironmentCallback");
    const StartResult result = host.Initialize(c.container, c.suffix, Pages(c.rules), 1);
    if (c.takenOver) {
      ASSERT_TRUE(result) << c.name;
      EXPECT_EQ(*result, "WebView2 initialized with Fake 1.2.3; userData=" + base);
      EXPECT_EQ(host.startDataSent, 1) << c.name;
      EXPECT_EQ(host.shutDowns, 0) << c.name;
      EXPECT_THAT(host.started, ElementsAre(base + " ahead")) << c.name;
    } else {
      EXPECT_EQ(host.startDataSent, 0) << c.name;
      EXPECT_EQ(host.shutDowns, 1) << "discarded: " << c.name;
      ASSERT_EQ(host.started.size(), c.container == FakeEngineHost::Container() ? 2u : 1u)
          << c.name;
    }
  }

  // Closed while prepared: discarded, and the next Initialize starts afresh.
  FakeEngineHost host;
  host.Prepare(FakeEngineHost::Container(), "App/Data", Pages());
  host.Close(0);
  ASSERT_TRUE(Start(host));
  EXPECT_THAT(host.started, ElementsAre(base + " ahead", base));
  EXPECT_EQ(host.startDataSent, 0);
}

// The scripts run in every new document; the program's own page runs none,
// and leaving it brings them all back once, in the order they came.
TEST(WebViewHostBaseScripts, ReplayedInOrderAndNeverTwice) {
  FakeEngineHost host;
  host.AddScriptOnDocumentCreated("before the view");
  ASSERT_TRUE(Start(host));
  EXPECT_THAT(host.installed, IsEmpty()) << "nothing is kept without a view";

  host.AddScriptOnDocumentCreated("a");
  host.AddScriptOnDocumentCreated("b");
  EXPECT_THAT(host.installed, ElementsAre("a", "b"));

  host.ShowLocalPage("offline");
  host.ShowLocalPage("offline again");
  EXPECT_EQ(host.scriptRemovals, 1);
  EXPECT_THAT(host.installed, IsEmpty());
  host.AddScriptOnDocumentCreated("c");
  EXPECT_THAT(host.installed, IsEmpty()) << "not on the program's own page";
  host.ReinstallScripts();
  EXPECT_THAT(host.installed, IsEmpty()) << "not on the program's own page";

  host.Navigate("https://a.example/", {});
  host.NavigateToString("<p>x</p>");
  EXPECT_THAT(host.installed, ElementsAre("a", "b", "c"));

  // An engine that lost them with its page process gets them again.
  host.installed.clear();
  host.ReinstallScripts();
  EXPECT_THAT(host.installed, ElementsAre("a", "b", "c"));

  // A closed host forgets them.
  host.Close(0);
  ASSERT_TRUE(Start(host));
  host.Navigate("https://a.example/", {});
  EXPECT_THAT(host.installed, IsEmpty());
}

// Until the page process says the request policy is in force, navigations
// wait; they are answered in order when it does, refused when it does not or
// never says, and refused when the engine goes.
TEST(WebViewHostBaseNavigations, HeldUntilThePolicyWord) {
  FakeEngineHost host;
  ASSERT_TRUE(Start(host));
  std::vector<std::string> asked;
  host.onNavigationStarting = [&asked](const std::string& uri, bool& cancel) {
    asked.push_back(uri);
    cancel = uri.find("refused") != std::string::npos;
  };
  EXPECT_EQ(host.Navigation("https://a.example/"), NavigationAnswer::kWait);
  EXPECT_EQ(host.Navigation("https://refused.example/"), NavigationAnswer::kWait);
  EXPECT_THAT(asked, IsEmpty());
  host.PolicyWord(true);
  EXPECT_THAT(asked, ElementsAre("https://a.example/", "https://refused.example/"));
  EXPECT_THAT(host.navigationLog,
              ElementsAre("go https://a.example/", "refuse https://refused.example/"));
  EXPECT_EQ(host.Navigation("https://b.example/"), NavigationAnswer::kGo);
  EXPECT_EQ(host.Navigation("https://refused.example/2"), NavigationAnswer::kRefuse);

  // Dropped when the host closes or its container goes.
  for (const bool close : {true, false}) {
    FakeEngineHost dropping;
    ASSERT_TRUE(Start(dropping));
    EXPECT_EQ(dropping.Navigation("https://a.example/"), NavigationAnswer::kWait);
    if (close) {
      dropping.Close(0);
    } else {
      dropping.DestroyContainer();
    }
    EXPECT_THAT(dropping.navigationLog, ElementsAre("refuse https://a.example/")) << close;
  }
}

TEST(WebViewHostBaseNavigations, NoPolicyIsAFailedStartToldOnce) {
  const std::int32_t timed_out = FailureFromErrno(ETIMEDOUT);
  for (const bool refused : {true, false}) {
    FakeEngineHost host;
    ASSERT_TRUE(Start(host));
    std::vector<StartFailure> failures;
    host.onStartFailed = [&failures](const StartFailure& f) { failures.push_back(f); };
    EXPECT_EQ(host.Navigation("https://a.example/"), NavigationAnswer::kWait);
    if (refused) {
      host.PolicyWord(false);
      host.PolicyWord(true);  // one process without the policy: none is trusted
    }
    host.RunLater(/*timePasses=*/!refused);
    EXPECT_THAT(host.navigationLog, ElementsAre("refuse https://a.example/")) << refused;
    EXPECT_EQ(host.Navigation("https://b.example/"), NavigationAnswer::kRefuse) << refused;
    host.PolicyWord(false);
    host.RunLater(true);
    const std::int32_t code = refused ? kFailed : timed_out;
    EXPECT_THAT(failures, ElementsAre(StartFailure{
                              code, FailureText(code, "CreateEnvironmentCallback", code,
                                                "CreateEnvironmentCallback", "/data/App/Data")}))
        << refused;
  }
}

// The program's own page: only a click on its reload action leads anywhere,
// to onLocalPageReload; nothing of the window's is asked while it shows.
TEST(WebViewHostBaseNavigations, TheProgramsOwnPageLeadsOnlyToItsReload) {
  FakeEngineHost host;
  ASSERT_TRUE(Start(host));
  host.PolicyWord(true);
  int reloads = 0;
  std::vector<std::string> asked;
  host.onLocalPageReload = [&reloads] { ++reloads; };
  host.onNavigationStarting = [&asked](const std::string& uri, bool&) { asked.push_back(uri); };
  std::vector<std::string> new_windows;
  host.onNewWindowRequested = [&new_windows](const std::string& uri) {
    new_windows.push_back(uri);
  };

  host.ShowLocalPage("offline");
  host.Reload();
  host.GoBack();
  EXPECT_EQ(reloads, 1) << "the reload of a page not yet shown is its own";
  host.PageCommitted();
  EXPECT_TRUE(host.LocalPageShown());
  EXPECT_EQ(host.Navigation(kLocalPageReloadUri, /*userGesture=*/false), NavigationAnswer::kRefuse);
  EXPECT_EQ(host.Navigation("https://a.example/", true), NavigationAnswer::kRefuse);
  EXPECT_EQ(host.Navigation(kLocalPageReloadUri, true), NavigationAnswer::kRefuse);
  host.NewWindowRequested("https://a.example/");
  host.RunLater();
  EXPECT_EQ(reloads, 2);
  EXPECT_THAT(asked, IsEmpty());
  EXPECT_THAT(new_windows, IsEmpty());
  EXPECT_THAT(host.loads, ElementsAre("local offline"));

  // The program's next navigation leaves it.
  host.Navigate("https://a.example/", {});
  EXPECT_FALSE(host.LocalPageShown());
  EXPECT_EQ(host.Navigation("https://a.example/"), NavigationAnswer::kGo);
  for (const char* target : {"HTTPS://b.example/", "http://c.example/", "javascript:alert(1)",
                             "data:text/html,x", "about:blank"}) {
    host.NewWindowRequested(target);
  }
  host.RunLater();
  EXPECT_THAT(asked, ElementsAre("https://a.example/"));
  EXPECT_THAT(new_windows, ElementsAre("HTTPS://b.example/", "http://c.example/"));

  // A page process gone takes the program's page with it.
  host.ShowLocalPage("offline");
  host.PageCommitted();
  std::vector<ProcessGone> gone;
  host.onProcessGone = [&gone](ProcessGone why) { gone.push_back(why); };
  host.PageProcessGone(ProcessGone::kWebProcessMemory);
  EXPECT_FALSE(host.LocalPageShown());
  EXPECT_FALSE(host.PageShown());
  host.RunLater();
  EXPECT_THAT(gone, ElementsAre(ProcessGone::kWebProcessMemory));
}

TEST(WebViewHostBasePages, MessagesToThePageAreJsonOnly) {
  FakeEngineHost host;
  EXPECT_FALSE(host.PostWebMessage("{}")) << "no view";
  ASSERT_TRUE(Start(host));
  EXPECT_FALSE(host.PostWebMessage("{not json"));
  EXPECT_TRUE(host.PostWebMessage(" { \"a\" : [1, 2] } "));
  EXPECT_THAT(host.loads, ElementsAre("post {\"a\":[1,2]}"));
}

TEST(WebViewHostBasePrint, JobOutcomes) {
  using platform::PrinterState;
  const auto end = [](bool failed, bool printerMissing, bool unknown = false,
                      std::optional<platform::PrintOutcome> notStarted = std::nullopt) {
    PrintJobEnd job;
    job.failed = failed;
    job.printerMissing = printerMissing;
    job.unknown = unknown;
    job.notStarted = notStarted;
    return job;
  };
  const struct {
    PrintJobEnd end;
    PrinterState printer;
    platform::PrintOutcome outcome;
  } cases[] = {
      {end(false, false), PrinterState::kReady, platform::PrintOutcome::kSucceeded},
      {end(false, false), PrinterState::kUnknown, platform::PrintOutcome::kSucceeded},
      {end(true, false), PrinterState::kReady, platform::PrintOutcome::kFailed},
      {end(true, true), PrinterState::kReady, platform::PrintOutcome::kPrinterUnavailable},
      // Stopped while the job was queued: it will not print.
      {end(false, false), PrinterState::kUnavailable, platform::PrintOutcome::kPrinterUnavailable},
      {end(true, false), PrinterState::kUnavailable, platform::PrintOutcome::kPrinterUnavailable},
      // Ended in a state the engine does not name; never started, and why.
      {end(false, false, true), PrinterState::kReady, platform::PrintOutcome::kUnknown},
      {end(true, false, false, platform::PrintOutcome::kPrintApiMissing), PrinterState::kReady,
       platform::PrintOutcome::kPrintApiMissing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintJobOutcome(c.end, c.printer), c.outcome)
        << c.end.failed << c.end.printerMissing << static_cast<int>(c.printer);
  }
}

// One outcome for every request made while the view is there.
TEST(WebViewHostBasePrint, EveryRequestEndsOnce) {
  FakeEngineHost host;
  std::vector<platform::PrintOutcome> outcomes;
  host.onPrintFinished = [&outcomes](platform::PrintOutcome outcome) {
    outcomes.push_back(outcome);
  };
  host.ShowSystemPrintDialog();
  EXPECT_THAT(outcomes, IsEmpty()) << "no view, no request";
  ASSERT_TRUE(Start(host));

  host.ShowSystemPrintDialog();  // the user cancels
  EXPECT_THAT(outcomes, ElementsAre(platform::PrintOutcome::kCancelled));

  // A second request while the dialog is open is cancelled at once.
  host.chosenPrinter = "Office";
  host.duringPrinterDialog = [&host] { host.ShowSystemPrintDialog(); };
  host.ShowSystemPrintDialog();
  host.duringPrinterDialog = nullptr;
  EXPECT_THAT(outcomes,
              ElementsAre(platform::PrintOutcome::kCancelled, platform::PrintOutcome::kCancelled));
  ASSERT_TRUE(host.printJob);
  host.printerStates["Office"] = platform::PrinterState::kUnavailable;
  host.printJob({});
  EXPECT_EQ(outcomes.back(), platform::PrintOutcome::kPrinterUnavailable) << "stopped while queued";

  // A printer already stopped gets no job.
  host.printJob = nullptr;
  host.ShowSystemPrintDialog();
  EXPECT_EQ(outcomes.back(), platform::PrintOutcome::kPrinterUnavailable);
  EXPECT_FALSE(host.printJob);

  // The view went away while the dialog was open: nothing is printed or told.
  outcomes.clear();
  host.duringPrinterDialog = [&host] { host.LoseView(); };
  host.ShowSystemPrintDialog();
  EXPECT_THAT(outcomes, IsEmpty());
  EXPECT_FALSE(host.printJob);
}

}  // namespace
}  // namespace tavrin::platform::WebView
