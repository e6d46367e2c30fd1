// Printing the page shown in a web host: the player's printer dialog, then
// the engine's print operation straight to the chosen printer (no further
// dialog, the engine's defaults for everything but the printer), and one
// outcome for every request.
#include "platform/linux/printer_dialog_gtk.h"
#include "platform/linux/web_view_webkit.h"
#include "platform/printers.h"

namespace tavrin::WebView::webkit {

namespace {

// One print job in flight. Lives until the operation finishes; reports its
// outcome only while the view it printed is still alive.
struct PrintJob {
  WebViewHost* host = nullptr;
  WebKitWebView* view = nullptr;  // cleared when the view is destroyed
  std::string printer;
  bool failed = false;
  bool printerMissing = false;
  bool answered = false;

  void Answer(PrintOutcome outcome) {
    if (answered) return;
    answered = true;
    if (view != nullptr && host->onPrintFinished) host->onPrintFinished(outcome);
  }
};

void OnViewDestroyed(GtkWidget* /*widget*/, gpointer data) {
  static_cast<PrintJob*>(data)->view = nullptr;
}

void OnPrintFailed(WebKitPrintOperation* /*operation*/, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->failed = true;
  job->printerMissing = error != nullptr && g_error_matches(error, WEBKIT_PRINT_ERROR,
                                                            WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND);
}

// Always the operation's last signal, after "failed" when there was one.
void OnPrintFinished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  // The job went to the printer's queue, but a printer that stopped or began
  // refusing jobs meanwhile will not print it.
  try {
    const platform::PrinterState state = platform::QueryPrinterState(job->printer);
    if (job->printerMissing || state == platform::PrinterState::kUnavailable) {
      job->Answer(PrintOutcome::kPrinterUnavailable);
    } else if (job->failed) {
      job->Answer(PrintOutcome::kFailed);
    } else {
      job->Answer(PrintOutcome::kSucceeded);
    }
  } catch (...) {
  }
  if (job->view != nullptr) g_signal_handlers_disconnect_by_data(job->view, job);
  g_signal_handlers_disconnect_by_data(operation, job);
  delete job;
  g_object_unref(operation);
}

void Finish(WebViewHost& host, PrintOutcome outcome) {
  if (host.onPrintFinished) host.onPrintFinished(outcome);
}

}  // namespace

void ShowPrintDialog(HostState& state) {
  WebKitWebView* view = state.view;
  if (view == nullptr) return;
  WebViewHost& host = state.owner;
  // The dialog runs the main loop, where more print requests can arrive: one
  // dialog at a time in the whole program, the others are cancelled.
  static bool dialog_open = false;
  if (dialog_open) {
    Finish(host, PrintOutcome::kCancelled);
    return;
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;

  dialog_open = true;
  std::string printer;
  try {
    std::vector<PrinterInfo> printers;
    if (host.printersToOffer) printers = host.printersToOffer();
    printer = platform::RunPrinterDialog(parent, printers);
  } catch (...) {
  }
  dialog_open = false;
  // The dialog runs the main loop: the host may have lost its view meanwhile.
  if (state.view != view) return;
  if (printer.empty()) {
    Finish(host, PrintOutcome::kCancelled);
    return;
  }
  // A stopped printer would hold the job in its queue without printing it.
  if (platform::QueryPrinterState(printer) == platform::PrinterState::kUnavailable) {
    Finish(host, PrintOutcome::kPrinterUnavailable);
    return;
  }

  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, printer.c_str());
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);

  auto* job = new PrintJob{&host, view, printer};
  g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroyed), job);
  g_signal_connect(operation, "failed", G_CALLBACK(OnPrintFailed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(OnPrintFinished), job);
  webkit_print_operation_print(operation);
}

}  // namespace tavrin::WebView::webkit
