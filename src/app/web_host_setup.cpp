/*
 * Connects a web host to the rest of the program. It starts the engine's TLS pin checks, which are
 * answered by ChainMatchesPins. It builds each window kind's start data from AppContext, the
 * device identity and one PinStore snapshot. It fills the host's slots for printers, media
 * capture, learned origins and pin failures, and it sends new-window requests and program
 * navigations through the navigation policy. The callbacks read AppContext when they are called,
 * not when they are set, so a base URL learned later through onOriginLearned changes later
 * answers.
 */
#include "app/web_host_setup.h"

#include <atomic>
#include <thread>

#include "app/interception_report.h"
#include "common/app_context.h"
#include "net/host_rules.h"
#include "net/pin_store.h"
#include "net/pinning.h"
#include "platform/device_identity.h"
#include "platform/printers.h"
#include "player/content_rules.h"
#include "player/navigation_policy.h"
#include "print/printers.h"

namespace tavrin {

Result<std::unique_ptr<platform::EngineTlsChecks>> StartEngineTlsChecks(
    const std::string& moduleFolder) {
  platform::EngineTlsChecks::Callbacks callbacks;
  // The port is ignored, so the decision rests only on the host name and the chain's pins.
  callbacks.chainMeetsPins = [](const std::string& host, std::uint16_t /*port*/,
                                const std::vector<std::string>& chainPins) {
    return ChainMatchesPins(host, chainPins);
  };
  callbacks.onChainRefused = platform::WebView::ReportInterceptedConnection;
  return platform::EngineTlsChecks::Start(moduleFolder, std::move(callbacks));
}

platform::WebView::PageSetup PageSetupFor(platform::WindowKind kind) {
  const AppContext& app = AppContext::Instance();
  platform::WebView::PageSetup pages;
  platform::web_extension::StartData& start = pages.start;
  start.window = kind;
  start.apiBaseUrl = app.ApiBaseUrl();
  start.deviceKey = platform::GetDeviceKey();
  start.deviceName = platform::GetDeviceName();
  // Only the player gets the content URL and type; other window kinds keep the defaults.
  if (kind == platform::WindowKind::kPlayer) {
    start.contentUrl = app.contentUrl;
    start.contentType = app.contentType;
  }
  // The table and its validated state come from one snapshot, so the page's pins and the content
  // rules built below agree.
  PinStore::Snapshot pins = PinStore::Instance().Take();
  start.pins = std::move(pins.table);
  start.validated = std::move(pins.validated);
  // This reads start.pins, not pins.table, because pins.table has just been moved from.
  pages.contentRules = PageContentRules(start.pins);
  return pages;
}

void ConnectHostToProgram(platform::WebView::WebViewHost& host) {
  host.printersToOffer = [] { return PrintersToOffer(platform::EnumerateInstalledPrinters()); };
  // The print outcome goes back to this same host's page as a JSON web message.
  host.onPrintFinished = [&host](platform::PrintOutcome outcome) {
    host.PostWebMessage(PrintResultJson(outcome));
  };
  host.mayCaptureMedia = [](const std::string& uri) {
    // The base URL is read on each request, so an origin learned after setup is already in force.
    return IsMediaPermissionAllowed(uri, AppContext::Instance().ApiBaseUrl());
  };
  host.onOriginLearned = [](const std::string& origin) {
    AppContext::Instance().SetApiBaseUrl(origin);
  };
  host.onPinFailure = OnPagePinFailure;
}

void ConnectNewWindows(platform::WebView::WebViewHost& host, platform::WindowKind window,
                       std::function<void()> showContentAgain) {
  host.onNewWindowRequested =
      [&host, window, showContentAgain = std::move(showContentAgain)](const std::string& uri) {
        const AppContext& app = AppContext::Instance();
        // The content fields and base URL are read per request, not captured when the slot is set.
        switch (DecideNewWindow(uri, window, app.contentUrl, app.contentType, app.ApiBaseUrl())) {
          case NewWindowAction::kNavigate:
            // As the page's own navigation: the page rules add what the
            // platform gets.
            host.Navigate(uri, {});
            break;
          case NewWindowAction::kShowContentAgain:
            // The callback may be empty; in that case nothing happens.
            if (showContentAgain) showContentAgain();
            break;
          // A refused request opens nothing, and the view stays where it is.
          case NewWindowAction::kRefuse:
            break;
        }
      };
}

void NavigateWithMivoraHeaders(platform::WebView::WebViewHost& host, const std::string& url) {
  NavigatePlan plan = PlanNavigate(url, AppContext::Instance().ApiBaseUrl(),
                                   platform::GetDeviceKey(), platform::GetDeviceName());
  // A dropped plan opens nothing; otherwise the plan's headers go with the navigation.
  if (plan.kind == NavigatePlan::Kind::kDrop) return;
  host.Navigate(url, plan.headers);
}

void OnPagePinFailure(const std::string& host) {
  ReportPinMismatch(host);
  // This flag is process-wide and shared by every host. exchange returns the old value, so only
  // the first failure starts the report below. ReportPinMismatch above still runs for every
  // failure.
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  // The thread takes its own copy of the host name and is detached, so this call returns without
  // waiting for the report.
  std::thread([host] { ReportPagePinFailure(host); }).detach();
}

}  // namespace tavrin
