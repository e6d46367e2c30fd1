// The web host of the Windows build until the WebView2 host is built against
// its SDK: it starts no engine, so every Initialize fails the way a runtime
// that cannot create its environment fails, and the window code reports it.
// Nothing is loaded or shown.
#include <memory>
#include <string>

#include "platform/web_view.h"
#include "platform/web_view_start_status.h"

namespace tavrin::platform::WebView {

namespace {

class HostWithoutEngine final : public WebViewHost {
 public:
  Result<std::string, StartFailure> Initialize(NativeContainer* /*parent*/,
                                               const std::string& userDataSuffix,
                                               PageSetup /*pages*/, int /*maxAttempts*/) override {
    AttemptRecord attempts;
    attempts.Failed(kFailed, "CreateCoreWebView2EnvironmentWithOptions", userDataSuffix);
    return attempts.ToFailure("not built");
  }
  void Close(unsigned /*timeoutMs*/) override {}
  void Navigate(const std::string& /*url*/,
                const std::vector<RequestHeader>& /*headers*/) override {}
  void NavigateToString(const std::string& /*html*/, const std::string& /*origin*/) override {}
  void SetOfflinePage(const std::string& /*html*/) override {}
  void ShowLocalPage(const std::string& /*html*/) override {}
  void AddScriptOnDocumentCreated(const std::string& /*script*/) override {}
  void ApplySettings() override {}
  void GoBack() override {}
  void Reload() override {}
  bool PostWebMessage(const std::string& /*json*/) override { return false; }
  void ShowSystemPrintDialog() override {
    if (onPrintFinished) onPrintFinished(PrintOutcome::kEnvironmentMissing);
  }
  bool IsReady() const override { return false; }
};

}  // namespace

std::unique_ptr<WebViewHost> CreateWebViewHost(std::string /*webExtensionFolder*/,
                                               PageRequestPolicyMaker /*policies*/) {
  return std::make_unique<HostWithoutEngine>();
}

// No engine process runs: there is no connection to report.
void ReportInterceptedConnection(const std::string& /*host*/) {}

}  // namespace tavrin::platform::WebView
