// The print flow's engine half: the program's printer dialog over the
// window, then the engine prints the view's page to the chosen printer with
// no dialog of its own.
#include <windows.h>

#include "platform/windows/printer_dialog_windows.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/webview2_host.h"

namespace tavrin::platform::WebView::webview2 {

using platform::webview2::MakeHandler;
using platform::webview2::QueryAs;

std::string ChoosePrinter(HostState& state, const std::vector<PrinterInfo>& printers) {
  return platform::RunPrinterDialog(state.parent, printers);
}

void PrintPage(HostState& state, const std::string& printer,
               std::function<void(PrintJobEnd)> done) {
  // A job that cannot start says why, from the main loop as a job's end does.
  const auto not_started = [&state, done](PrintOutcome why) {
    PrintJobEnd end;
    end.failed = true;
    end.notStarted = why;
    state.Later([done, end] { done(end); });
  };
  auto environment6 =
      QueryAs<ICoreWebView2Environment6>(state.environment.get(), IID_ICoreWebView2Environment6);
  if (!environment6) return not_started(PrintOutcome::kEnvironmentMissing);
  ICoreWebView2PrintSettings* raw = nullptr;
  if (FAILED(environment6->CreatePrintSettings(&raw)) || !raw) {
    return not_started(PrintOutcome::kSettingsFailed);
  }
  const ComPtr<ICoreWebView2PrintSettings> settings(raw);
  auto named = QueryAs<ICoreWebView2PrintSettings2>(raw, IID_ICoreWebView2PrintSettings2);
  // Without a way to name the printer the job would go to the default one.
  if (!named || FAILED(named->put_PrinterName(WideFromUtf8(printer).c_str()))) {
    return not_started(PrintOutcome::kPrinterNameFailed);
  }
  auto view16 = QueryAs<ICoreWebView2_16>(state.view.get(), IID_ICoreWebView2_16);
  if (!view16) return not_started(PrintOutcome::kPrintApiMissing);
  const void* view = state.view.get();
  auto handler = MakeHandler<ICoreWebView2PrintCompletedHandler>(
      IID_ICoreWebView2PrintCompletedHandler,
      [&state, view, weak = std::weak_ptr<int>(state.generation), done](
          HRESULT error, COREWEBVIEW2_PRINT_STATUS status) {
        // Only while the view it printed is there.
        if (weak.expired() || state.view.get() != view) return S_OK;
        PrintJobEnd end;
        end.failed = FAILED(error);
        end.printerMissing = !end.failed && status == COREWEBVIEW2_PRINT_STATUS_PRINTER_UNAVAILABLE;
        end.unknown = !end.failed && status != COREWEBVIEW2_PRINT_STATUS_SUCCEEDED &&
                      status != COREWEBVIEW2_PRINT_STATUS_PRINTER_UNAVAILABLE;
        done(end);
        return S_OK;
      });
  if (FAILED(view16->Print(settings.get(), handler.get()))) {
    return not_started(PrintOutcome::kFailed);
  }
}

}  // namespace tavrin::platform::WebView::webview2
