#include "app/web_host_setup.h"

#include <atomic>
#include <thread>

#include "app/device_identity.h"
#include "common/app_context.h"
#include "common/install_layout.h"
#include "net/pin_store.h"
#include "net/pinning.h"
#include "net/url_host.h"
#include "platform/printers.h"
#include "player/content_rules.h"
#include "player/navigation_policy.h"
#include "print/printers.h"
#include "update/module_path.h"

namespace tavrin {

std::string InstalledWebExtensionFolder() {
  return layout::Under(InstallRoot(), layout::kWebExtensionFolder);
}

WebView::PageSetup PageSetupFor(WindowKind kind) {
  const AppContext& app = AppContext::Instance();
  WebView::PageSetup pages;
  web_extension::StartData& start = pages.start;
  start.window = kind;
  start.apiBaseUrl = app.ApiBaseUrl();
  start.deviceKey = GetDeviceKey();
  start.deviceName = GetDeviceName();
  if (kind == WindowKind::kPlayer) {
    start.contentUrl = app.contentUrl;
    start.contentType = app.contentType;
  }
  start.pins = PinStore::Instance().Entries();
  pages.contentRules = PageContentRules(start.pins);
  return pages;
}

void ConnectHostToProgram(WebView::WebViewHost& host) {
  host.printersToOffer = [] { return PrintersToOffer(platform::EnumerateInstalledPrinters()); };
  host.onPrintFinished = [&host](PrintOutcome outcome) {
    host.PostWebMessage(PrintResultJson(outcome));
  };
  host.mayCaptureMedia = [](const std::string& uri) {
    return IsMediaPermissionAllowed(uri, AppContext::Instance().ApiBaseUrl());
  };
  host.onOriginLearned = [](const std::string& origin) {
    AppContext::Instance().SetApiBaseUrl(origin);
  };
  host.onPinFailure = OnPagePinFailure;
}

void NavigateWithPlatformHeaders(WebView::WebViewHost& host, const std::string& url) {
  NavigatePlan plan =
      PlanNavigate(url, AppContext::Instance().ApiBaseUrl(), GetDeviceKey(), GetDeviceName());
  if (plan.kind == NavigatePlan::Kind::kDrop) return;
  host.Navigate(url, plan.headers);
}

void OnPagePinFailure(const std::string& host) {
  HandlePinMismatch(host);
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  std::thread([host] { ReportPinFailure(host); }).detach();
}

}  // namespace tavrin
