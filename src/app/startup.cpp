#include "app/startup.h"

#include <cstdio>
#include <memory>
#include <thread>

#include "app/app_windows.h"
#include "app/bench_trace.h"
#include "app/command_line.h"
#include "app/instance_name.h"
#include "app/log_line.h"
#include "app/runtime_provisioning.h"
#include "app/shell_assets.h"
#include "app/stop_signals.h"
#include "app/update_flow.h"
#include "app/web_host_setup.h"
#include "common/app_context.h"
#include "diag/diagnostic_code.h"
#include "diag/diagnostic_dialog.h"
#include "diag/diagnostic_dialog_gui.h"
#include "diag/interception_dialog.h"
#include "link/parse_scheme_args.h"
#include "net/pin_store.h"
#include "net/pinning.h"
#include "net/version_check.h"
#include "net/version_info.h"
#include "platform/device_identity.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/https_transport.h"
#include "platform/install_parts.h"
#include "platform/instance_lock.h"
#include "platform/main_loop.h"
#include "platform/module_path.h"
#include "platform/scheme_registration.h"
#include "platform/shutdown_hook.h"
#include "platform/splash.h"
#include "platform/system_support.h"
#include "platform/top_level_window.h"
#include "update/download_url.h"

namespace tavrin {

namespace {

constexpr char kAlreadyRunningText[] =
    "The application is already running.\n\nالبرنامج يعمل بالفعل.";
constexpr char kNoGraphicalSessionText[] =
    "This application requires a graphical desktop session (no display was found).\n"
    "هذا التطبيق يتطلب جلسة سطح مكتب رسومية (لم يتم العثور على شاشة).";
constexpr char kUnsupportedSystemTitle[] = "Unsupported OS";
constexpr char kUnsupportedSystemText[] =
    "This application requires Windows 10 or later.\nهذا التطبيق يتطلب ويندوز 10 أو أحدث.";
constexpr char kDeviceInfoText[] =
    "Unable to read device information. The application will close. Please contact support.\n"
    "تعذر قراءة بيانات الجهاز. سيتم إغلاق البرنامج. يرجى التواصل مع الدعم.";
constexpr char kServerErrorTitle[] = "Tavrin - خطأ";
constexpr char kLinkErrorTitle[] = "Link Error - خطأ في الرابط";
constexpr char kLinkErrorEnglish[] =
    "Failed to process the content link.\nIf the problem persists, send the diagnostic code below "
    "to support.";
constexpr char kLinkErrorArabic[] =
    "فشل في معالجة رابط المحتوى.\nإذا استمرت المشكلة، يرجى إرسال الكود التشخيصي أدناه للدعم "
    "الفني.";
constexpr char kWindowFailedText[] = "Failed to create the application window.";
constexpr char kStartupErrorTitle[] = "Tavrin - Startup Error";
constexpr char kSchemeDescription[] = "Mivora Desktop Player";

constexpr int kSplashMaxWidth = 700;
constexpr int kSplashMaxHeight = 450;
void ShowBox(platform::MessageIcon icon, const std::string& title, const std::string& text,
             bool rightToLeft = false) {
  platform::MessageBoxOptions box;
  box.icon = icon;
  box.title = title;
  box.text = text;
  box.rightToLeft = rightToLeft;
  platform::ShowMessageBox(box);
}

// True when an update was offered and the process must now make way for it.
bool HandOverToUpdate(const VersionInfo& version) {
  if (!version.hasUpdate) return false;
  const std::string url = version.link.empty() ? DefaultDownloadUrl() : version.link;
  return RunUpdateFlow(version.isRequired, url, AppContext::Instance());
}

void RegisterScheme(const AppContext& app) {
  platform::SchemeRegistration registration;
  registration.scheme = app.schemeName;
  registration.description = kSchemeDescription;
  registration.executablePath = platform::GetModulePath();
  registration.iconName = kAppIconName;
  registration.iconFiles = platform::AppIconFiles();
  platform::RegisterUrlScheme(registration);
}

// A request that found the platform's connection intercepted ends the
// program; any other failure is the caller's.
template <typename T>
void EndIfIntercepted(const Result<T>& result) {
  if (!result && result.error().code == ErrorCode::kPinMismatch) {
    ShowInterceptionDialogAndExit(result.error().message);
  }
}

// The platform's answer on the current version; without one, no update.
VersionInfo VersionOf(const Result<VersionInfo>& checked) {
  EndIfIntercepted(checked);
  return checked.value_or(VersionInfo{});
}

VersionInfo CheckVersion(const AppContext& app, const std::string& apiBaseUrl) {
  return VersionOf(CheckAppVersion(CurrentVersionNumber(app.version), apiBaseUrl));
}

// The link's content and the version check against its server, as the
// platform answered them. Nothing here shows anything or ends the program.
struct LinkAnswers {
  LinkResult<void> parsed;
  Result<VersionInfo> version = VersionInfo{};
};

LinkAnswers ReadLink(const LinkResult<LinkPayload>& payload, AppContext& app) {
  LinkAnswers answers{payload ? ResolveLinkPayload(*payload, app)
                              : LinkResult<void>(payload.error())};
  if (!answers.parsed || StopRequested()) return answers;
  try {
    answers.version = CheckAppVersion(CurrentVersionNumber(app.version), app.ApiBaseUrl());
  } catch (...) {
    // No answer: no update.
  }
  return answers;
}

// A link that could not be read: the platform's message in a box (exit code
// 1), or the diagnostic dialog with the reason in its code.
int ReportLinkFailure(const LinkFailure& failure) {
  switch (failure.kind) {
    case LinkFailureKind::kIntercepted:
      ShowInterceptionDialogAndExit(failure.text);
    case LinkFailureKind::kMivoraMessage:
      ShowBox(platform::MessageIcon::kWarning, kServerErrorTitle, failure.text, true);
      return 1;
    default:
      ShowDiagnosticDialogAndExit(
          kLinkErrorTitle, kLinkErrorEnglish, kLinkErrorArabic,
          BuildDiagnosticCode(LinkFailureReason(failure), platform::GetDeviceKey()));
  }
}

std::vector<std::string> IconPaths() {
  std::vector<std::string> paths;
  for (const auto& [size, path] : platform::AppIconFiles()) paths.push_back(path);
  return paths;
}

}  // namespace

int RunApplication(const std::vector<std::string>& args, const std::string& tail) {
  // The toolkit comes up first; whether a display was found is only acted on
  // at the graphical-session check below.
  SetDiagnosticPresenter(PresentWithDialogHelper);
  platform::OpenGraphicalSession();
  platform::MarkMainThread();
  AppWindows windows;
  platform::SetShutdownHook(AppWindows::RequestShutdown);
  WatchForStopSignals();
  const bool can_show_windows = platform::HasGraphicalSession();
  AppContext& app = AppContext::Instance();

  // Single instance per mode: any argument at all selects the player mode.
  Result<std::unique_ptr<platform::InstanceLock>> instance_lock =
      platform::InstanceLock::Acquire(BuildInstanceLockName(app.displayName, tail));
  if (!instance_lock) {
    if (instance_lock.error().code != ErrorCode::kInUse) return 1;
    ShowBox(platform::MessageIcon::kInformation, app.displayName, kAlreadyRunningText);
    return 0;
  }

  // The trusted roots are read while the splash comes up, not by the first
  // platform call.
  platform::PrepareHttps();

  if (can_show_windows) {
    platform::SetDefaultWindowIcons(IconPaths());
    if (platform::ShowSplash(SplashImagePath(), kSplashMaxWidth, kSplashMaxHeight)) {
      platform::DrainPendingEvents();
    }
  }

  if (!platform::HasGraphicalSession()) {
    std::fprintf(stderr, "%s\n", kNoGraphicalSessionText);
    return 1;
  }

  if (!platform::SystemSupported()) {
    ShowBox(platform::MessageIcon::kError, kUnsupportedSystemTitle, kUnsupportedSystemText);
    return 1;
  }

  if (platform::GetDeviceKey().empty()) {
    platform::CloseSplash();
    ShowBox(platform::MessageIcon::kError, app.displayName, kDeviceInfoText);
    return 1;
  }

  if (!EnsureWebViewRuntime()) return 1;
  // Before any engine process starts: each inherits the check of its
  // handshakes, and none may run without it.
  Result<std::unique_ptr<platform::EngineTlsChecks>> engine_tls =
      StartEngineTlsChecks(platform::InstalledTlsModuleFolder());
  if (!engine_tls) {
    LogLine("Web engine check: " + engine_tls.error().message);
    return 1;
  }
  // A stop ends start-up after any step that may have waited.
  if (StopRequested()) return EndForStop();

  LogLine("Step 7: Initializing SSL pinning defaults");
  PinStore::Instance().SetPins(DefaultPins());
  LogLine("Step 7: Loading dynamic pins synchronously");
  // A failed load keeps the built-in pins; start-up goes on either way.
  EndIfIntercepted(LoadDynamicPins());
  LogLine("Step 7: Dynamic pins loaded OK");
  if (StopRequested()) return EndForStop();

  LogLine("Step 7B: Checking app version...");
  const VersionInfo version = CheckVersion(app, "");
  LogLine(std::string("Step 7B: Version check done. hasUpdate=") + (version.hasUpdate ? "1" : "0"));
  if (HandOverToUpdate(version)) return 0;
  if (StopRequested()) return EndForStop();

  LogLine("Step 8: Registering URL protocol...");
  RegisterScheme(app);

  LogLine("Step 9: Parsing command line...");
  const std::string link = ExtractLinkArgument(args, tail);
  const bool has_scheme_args = HasSchemeArgs(link);
  LogLine(std::string("Step 9: hasSchemeArgs=") + (has_scheme_args ? "1" : "0"));
  BenchMark("startup");

  if (has_scheme_args) {
    // The frame window paints its loading text while the link is processed.
    std::unique_ptr<platform::TopLevelWindow> frame =
        windows.CreateTopLevelWindow(PlayerWindow::kWidth, PlayerWindow::kHeight, "TavrinWindow");
    if (frame) platform::DrainPendingEvents();

    // The link is read on a thread of its own while the player's browser
    // comes up here; the browser shows nothing and requests nothing before
    // the player takes it over. The application record is the reader's
    // until it is done.
    platform::WebView::PageSetup early_pages = PageSetupFor(platform::WindowKind::kPlayer);
    // A link that does not even decrypt fails without the network, before a
    // browser could be of use: none is started for it.
    const LinkResult<LinkPayload> payload = OpenLink(link, app);
    LinkAnswers answers;
    std::thread reader([&answers, &payload, &app] {
      try {
        answers = ReadLink(payload, app);
      } catch (...) {
        answers.parsed = FailureOfException(std::current_exception());
      }
    });
    if (frame && payload) windows.PrepareEngine(*frame, std::move(early_pages));
    reader.join();

    if (StopRequested()) return EndForStop();
    if (!answers.parsed) {
      windows.DiscardEngine();
      const int code = ReportLinkFailure(answers.parsed.error());
      // Closing the window dismissed the box: the learner ended the player.
      return frame && !frame->IsAlive() ? 0 : code;
    }

    const VersionInfo second = VersionOf(answers.version);
    if (second.hasUpdate) windows.DiscardEngine();
    if (HandOverToUpdate(second)) return 0;
    if (StopRequested()) return EndForStop();
    // The learner closed the window while the link was read or a box was
    // open: a normal end.
    if (frame && !frame->IsAlive()) {
      windows.DiscardEngine();
      return 0;
    }
    BenchMark("link-resolved");
    if (!windows.OpenPlayer(std::move(frame))) return 1;
  } else if (!windows.OpenInitScreen(!tail.empty())) {
    if (!windows.HasInitScreen()) {
      ShowBox(platform::MessageIcon::kError, kStartupErrorTitle, kWindowFailedText);
    }
    return 1;
  }

  const int exit_code = platform::RunMainLoop();

  windows.ShutdownHosts();
  platform::SetShutdownHook(nullptr);
  instance_lock->reset();
  return exit_code;
}

}  // namespace tavrin
