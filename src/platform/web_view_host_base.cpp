// The web host's engine-neutral half: start-up attempts over the browser-data
// folder and its recovery folders, the prepared browser, orderly closing, and
// the view driven by the window code through the engine's floor.
#include "platform/web_view_host_base.h"

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "platform/web_view_start_status.h"

namespace tavrin::platform::WebView {

namespace {

constexpr char kInvalidArgumentText[] = "Invalid parent window or user-data folder.";
constexpr char kQuitStage[] = "ApplicationQuitDuringInitialization";
// Close's wait for the engine's processes when a start gives up on them.
constexpr unsigned kCloseWaitMs = 5000;

// No new window is ever opened, and the host never loads a page's target
// itself: the window code decides, and only for web addresses. A frame's
// javascript: or data: target loaded in the view would run in the lesson's
// own page.
bool IsWebAddress(const std::string& uri) {
  const std::string lower = AsciiLower(std::string_view(uri).substr(0, 8));
  return lower.starts_with("https://") || lower.starts_with("http://");
}

}  // namespace

PrintOutcome PrintJobOutcome(const PrintJobEnd& end, platform::PrinterState printer) {
  if (end.notStarted) return *end.notStarted;
  // The job went to the printer's queue, but a printer that stopped or began
  // refusing jobs meanwhile will not print it.
  if (end.printerMissing || printer == platform::PrinterState::kUnavailable) {
    return PrintOutcome::kPrinterUnavailable;
  }
  if (end.failed) return PrintOutcome::kFailed;
  return end.unknown ? PrintOutcome::kUnknown : PrintOutcome::kSucceeded;
}

// What Prepare started.
struct WebViewHostBase::Prepared {
  NativeContainer* parent = nullptr;
  std::string suffix;
  std::string folder;
  Attempt attempt;
};

WebViewHostBase::WebViewHostBase() = default;
WebViewHostBase::~WebViewHostBase() = default;

StartFailure WebViewHostBase::FailureAt(std::int32_t code, const std::string& stage,
                                        const std::string& folder) const {
  AttemptRecord record;
  record.Failed(code, stage, folder);
  return record.ToFailure(RuntimeText());
}

WebViewHostBase::StartResult WebViewHostBase::StartedText(const std::string& folder) const {
  return StartedStatus(RuntimeText(), folder);
}

void WebViewHostBase::AttemptCompleted(std::int32_t code, const std::string& stage) {
  if (attempt_ == nullptr || attempt_->completed) return;
  attempt_->completed = true;
  attempt_->code = code;
  attempt_->stage = stage;
  if (attempt_->wake) attempt_->wake();
}

void WebViewHostBase::WaitFor(Attempt& attempt) {
  if (!attempt.completed) AwaitAttempt(attempt, kStartTimeout);
  if (!attempt.completed) {
    attempt.completed = true;
    attempt.code = FailureFromErrno(ETIMEDOUT);
    attempt.stage = "CreateControllerCallback";
  }
}

void WebViewHostBase::RunAttempt(const std::string& folder, Attempt& attempt) {
  if (!ContainerPresent()) {
    attempt.completed = true;
    attempt.code = kAborted;
    attempt.stage = kQuitStage;
    return;
  }
  data_folder_ = folder;
  const EngineStep started = StartEngine(folder, false);
  if (started.code != 0) {
    attempt.completed = true;
    attempt.code = started.code;
    attempt.stage = started.stage;
    return;
  }
  WaitFor(attempt);
}

void WebViewHostBase::Prepare(NativeContainer* parent, const std::string& userDataSuffix,
                              PageSetup pages) {
  if (HasView() || prepared_ || parent == nullptr || !IsContainer(parent) ||
      userDataSuffix.empty()) {
    return;
  }
  closed_ = false;
  pages_ = std::move(pages);
  auto prepared = std::make_unique<Prepared>();
  prepared->parent = parent;
  prepared->suffix = userDataSuffix;
  prepared->folder = DataFolders(userDataSuffix, 1).front();
  if (PrepareDataFolder(prepared->folder).code != 0) return;
  WatchContainer(parent);
  // The attempt stays current, so the engine completes it.
  attempt_ = &prepared->attempt;
  data_folder_ = prepared->folder;
  if (StartEngine(prepared->folder, true).code != 0) {
    attempt_ = nullptr;
    Close(0);
    closed_ = false;
    return;
  }
  prepared_ = std::move(prepared);
}

std::optional<WebViewHostBase::StartResult> WebViewHostBase::TakePrepared(
    NativeContainer* parent, const std::string& userDataSuffix, PageSetup& pages) {
  if (!prepared_) return std::nullopt;
  std::unique_ptr<Prepared> prepared = std::move(prepared_);
  const auto discard = [this](unsigned timeoutMs) {
    Close(timeoutMs);
    attempt_ = nullptr;
  };
  // The content rules were compiled for the pin table then: another table
  // needs other rules.
  if (!HasView() || prepared->parent != parent || prepared->suffix != userDataSuffix ||
      pages.contentRules != pages_.contentRules ||
      (prepared->attempt.completed && prepared->attempt.code < 0)) {
    discard(0);
    closed_ = false;
    return std::nullopt;
  }
  // The page process started ahead gets these pages' start data now, before
  // any page of theirs; any later one at its start.
  pages_ = std::move(pages);
  SendStartData();
  attempt_ = &prepared->attempt;
  WaitFor(prepared->attempt);
  attempt_ = nullptr;
  if (prepared->attempt.code >= 0 && HasView()) return StartedText(prepared->folder);
  if (prepared->attempt.code == kAborted) {
    AttemptRecord record;
    record.Failed(kAborted, prepared->attempt.stage, prepared->folder);
    discard(kCloseWaitMs);
    return record.ToFailure(RuntimeText());
  }
  discard(0);
  closed_ = false;
  return std::nullopt;
}

WebViewHostBase::StartResult WebViewHostBase::Initialize(NativeContainer* parent,
                                                         const std::string& userDataSuffix,
                                                         PageSetup pages, int maxAttempts) {
  if (std::optional<StartResult> taken = TakePrepared(parent, userDataSuffix, pages)) {
    if (*taken) ShowView();
    return std::move(*taken);
  }
  // A host brought up before is shut down first.
  if (HasView()) Close(kCloseWaitMs);
  closed_ = false;
  pages_ = std::move(pages);
  if (parent == nullptr || !IsContainer(parent) || userDataSuffix.empty()) {
    return StartFailure{kInvalidArgument, kInvalidArgumentText};
  }
  WatchContainer(parent);

  const std::string runtime = RuntimeText();
  const int attempts = std::max(1, maxAttempts);
  const std::vector<std::string> folders = DataFolders(userDataSuffix, attempts);
  AttemptRecord record;
  record.SetFolder(folders.front());

  for (int i = 0; i < attempts; ++i) {
    const std::string& folder = folders[static_cast<std::size_t>(i)];
    if (const EngineStep ready = PrepareDataFolder(folder); ready.code != 0) {
      record.Failed(ready.code, ready.stage, folder);
      continue;
    }
    Attempt attempt;
    attempt_ = &attempt;
    RunAttempt(folder, attempt);
    attempt_ = nullptr;

    if (attempt.code >= 0 && HasView()) {
      ShowView();
      return StartedStatus(runtime, folder);
    }
    record.Failed(attempt.code, attempt.stage, folder);
    const bool still_there = ContainerPresent();
    Close(kCloseWaitMs);
    if (i + 1 < attempts) {
      closed_ = false;
      if (still_there) WatchContainer(parent);
    }
  }
  return record.ToFailure(runtime);
}

void WebViewHostBase::Close(unsigned timeoutMs) {
  if (closed_) return;
  closed_ = true;
  // Closed from a handler that ran inside Initialize's wait (the window went
  // away): that attempt ends here, so Initialize can return.
  AttemptCompleted(kAborted, kQuitStage);
  if (prepared_) {
    if (attempt_ == &prepared_->attempt) attempt_ = nullptr;
    prepared_.reset();
  }
  local_page_pending_ = local_page_shown_ = page_shown_ = false;
  scripts_.clear();
  scripts_out_ = false;
  DropHeldNavigations();
  ShutDownEngine(timeoutMs);
}

void WebViewHostBase::ContainerGone() {
  if (Initializing()) {
    AttemptCompleted(kAborted, kQuitStage);
    return;
  }
  DropHeldNavigations();
  ReleaseEngine();
}

// --- The pages ---------------------------------------------------------------------------

// The program navigates: a page of its own that shows is left, and the
// scripts come back for the pages that follow.
void WebViewHostBase::LeaveLocalPage() {
  local_page_pending_ = false;
  local_page_shown_ = false;
  if (!scripts_out_) return;
  scripts_out_ = false;
  for (const std::string& script : scripts_) InstallScript(script);
}

void WebViewHostBase::Navigate(const std::string& url, const std::vector<RequestHeader>& headers) {
  if (!HasView()) return;
  LeaveLocalPage();
  LoadUri(url, headers);
}

void WebViewHostBase::NavigateToString(const std::string& html, const std::string& origin) {
  if (!HasView()) return;
  LeaveLocalPage();
  LoadHtml(html, origin);
}

void WebViewHostBase::ShowLocalPage(const std::string& html) {
  if (!HasView()) return;
  // None of the pages' scripts runs on it (a watermark, a print button, a
  // platform's page script).
  if (!scripts_out_) {
    RemoveScripts();
    scripts_out_ = true;
  }
  // Taken as shown once committed: navigations from it come after that.
  local_page_shown_ = false;
  local_page_pending_ = true;
  LoadLocalPage(html);
}

void WebViewHostBase::AddScriptOnDocumentCreated(const std::string& script) {
  if (!HasView()) return;
  scripts_.push_back(script);
  if (!scripts_out_) InstallScript(script);
}

void WebViewHostBase::ReinstallScripts() {
  if (scripts_out_) return;  // they come back when the program's page is left
  for (const std::string& script : scripts_) InstallScript(script);
}

void WebViewHostBase::ApplySettings() {
  if (HasView()) ApplyViewSettings();
}

void WebViewHostBase::GoBack() {
  // From the program's own page there is no way back: only its reload.
  if (local_page_shown_ || local_page_pending_) return;
  if (HasView()) GoBackInHistory();
}

void WebViewHostBase::Reload() {
  if (!HasView()) return;
  if (local_page_shown_ || local_page_pending_) {
    if (onLocalPageReload) onLocalPageReload();
    return;
  }
  ReloadPage();
}

bool WebViewHostBase::PostWebMessage(const std::string& json) {
  if (!HasView()) return false;
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  if (value.is_discarded()) return false;
  PostToPage(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return true;
}

void WebViewHostBase::PageCommitted() {
  if (local_page_pending_) {
    local_page_pending_ = false;
    local_page_shown_ = true;
  }
  if (!Initializing()) page_shown_ = true;
}

void WebViewHostBase::NewWindowRequested(const std::string& uri) {
  if (!IsWebAddress(uri)) return;
  Later(
      [this, uri] {
        if (HasView() && !local_page_shown_ && onNewWindowRequested) onNewWindowRequested(uri);
      },
      0);
}

void WebViewHostBase::PageProcessGone(ProcessGone why) {
  // The page that showed is gone, and so is any page of the program's own.
  local_page_pending_ = false;
  local_page_shown_ = false;
  page_shown_ = false;
  Later(
      [this, why] {
        if (onProcessGone) onProcessGone(why);
      },
      0);
}

// --- Navigations and the request policy's word --------------------------------------------

NavigationAnswer WebViewHostBase::DecideNavigation(std::unique_ptr<EngineNavigation> navigation) {
  const NavigationAnswer answer = Answer(*navigation);
  if (answer == NavigationAnswer::kWait) {
    held_.push_back(std::move(navigation));
    AwaitPolicy();
  }
  return answer;
}

NavigationAnswer WebViewHostBase::Answer(const EngineNavigation& navigation) {
  if (policy_refused_) return NavigationAnswer::kRefuse;
  if (!policy_in_force_) return NavigationAnswer::kWait;
  if (Initializing()) return NavigationAnswer::kGo;
  // The program's own page leads nowhere but to its reload, and only when
  // the user clicked it: a script on it cannot start a reload loop.
  if (local_page_shown_) {
    if (navigation.Uri() == kLocalPageReloadUri && navigation.UserGesture()) {
      Later(
          [this] {
            if (local_page_shown_ && onLocalPageReload) onLocalPageReload();
          },
          0);
    }
    return NavigationAnswer::kRefuse;
  }
  bool cancel = false;
  if (onNavigationStarting) onNavigationStarting(navigation.Uri(), cancel);
  return cancel ? NavigationAnswer::kRefuse : NavigationAnswer::kGo;
}

void WebViewHostBase::AnswerHeldNavigations() {
  std::vector<std::unique_ptr<EngineNavigation>> held = std::move(held_);
  held_.clear();
  for (std::unique_ptr<EngineNavigation>& navigation : held) {
    try {
      switch (Answer(*navigation)) {
        case NavigationAnswer::kGo:
          navigation->Go();
          break;
        case NavigationAnswer::kRefuse:
          navigation->Refuse();
          break;
        case NavigationAnswer::kWait:
          held_.push_back(std::move(navigation));
          AwaitPolicy();
          break;
      }
    } catch (...) {
      if (navigation) navigation->Refuse();
    }
  }
}

void WebViewHostBase::DropHeldNavigations() {
  std::vector<std::unique_ptr<EngineNavigation>> held = std::move(held_);
  held_.clear();
  for (const std::unique_ptr<EngineNavigation>& navigation : held) navigation->Refuse();
  policy_in_force_ = policy_refused_ = false;
  policy_awaited_ = policy_failure_reported_ = false;
}

void WebViewHostBase::PolicyWord(bool inForce) {
  // One process without the policy refuses all its requests; none is trusted
  // after that.
  if (inForce && !policy_refused_) {
    policy_in_force_ = true;
  } else {
    policy_in_force_ = false;
    policy_refused_ = true;
  }
  AnswerHeldNavigations();
  if (policy_refused_) ReportPolicyFailure(kFailed);
}

void WebViewHostBase::AwaitPolicy() {
  if (policy_awaited_) return;
  policy_awaited_ = true;
  Later(
      [this] {
        if (policy_in_force_ || policy_refused_) return;
        policy_refused_ = true;
        AnswerHeldNavigations();
        ReportPolicyFailure(FailureFromErrno(ETIMEDOUT));
      },
      kPolicyWaitMs);
}

// No page loads from here on; the window code hears it once, from the main
// loop.
void WebViewHostBase::ReportPolicyFailure(std::int32_t code) {
  if (policy_failure_reported_) return;
  policy_failure_reported_ = true;
  StartFailure failure = FailureAt(code, "CreateEnvironmentCallback", data_folder_);
  Later(
      [this, failure = std::move(failure)] {
        if (onStartFailed) onStartFailed(failure);
      },
      0);
}

// --- Printing -----------------------------------------------------------------------------

void WebViewHostBase::FinishPrint(PrintOutcome outcome) {
  if (onPrintFinished) onPrintFinished(outcome);
}

void WebViewHostBase::ShowSystemPrintDialog() {
  if (!HasView()) return;
  // The dialog runs the main loop, where more print requests can arrive: one
  // dialog at a time in the whole program, the others are cancelled.
  static bool dialog_open = false;
  if (dialog_open) {
    FinishPrint(PrintOutcome::kCancelled);
    return;
  }
  const void* view = ViewIdentity();
  dialog_open = true;
  std::string printer;
  try {
    std::vector<PrinterInfo> printers;
    if (printersToOffer) printers = printersToOffer();
    printer = RunPrinterDialog(printers);
  } catch (...) {
  }
  dialog_open = false;
  // The dialog runs the main loop: the host may have lost its view meanwhile.
  if (ViewIdentity() != view) return;
  if (printer.empty()) {
    FinishPrint(PrintOutcome::kCancelled);
    return;
  }
  // A stopped printer would hold the job in its queue without printing it.
  if (PrinterStateOf(printer) == platform::PrinterState::kUnavailable) {
    FinishPrint(PrintOutcome::kPrinterUnavailable);
    return;
  }
  PrintTo(printer, [this, printer](PrintJobEnd end) {
    FinishPrint(PrintJobOutcome(end, PrinterStateOf(printer)));
  });
}

}  // namespace tavrin::platform::WebView
