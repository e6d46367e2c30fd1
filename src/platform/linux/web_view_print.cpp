// Printing the page shown in a web host: the player's printer dialog, then
// the engine's print operation straight to the chosen printer (no further
// dialog, the engine's defaults for everything but the printer). What the
// outcome is, the host's neutral half decides.
#include "platform/linux/printer_dialog_gtk.h"
#include "platform/linux/web_view_webkit.h"

namespace tavrin::platform::WebView::webkit {

namespace {

// One print job in flight. Lives until the operation finishes; reports its
// end only while the view it printed is still alive.
struct PrintJob {
  WebKitWebView* view = nullptr;  // cleared when the view is destroyed
  std::function<void(PrintJobEnd)> done;
  PrintJobEnd end;
};

void OnViewDestroyed(GtkWidget* /*widget*/, gpointer data) {
  static_cast<PrintJob*>(data)->view = nullptr;
}

void OnPrintFailed(WebKitPrintOperation* /*operation*/, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->end.failed = true;
  job->end.printerMissing =
      error != nullptr &&
      g_error_matches(error, WEBKIT_PRINT_ERROR, WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND);
}

// Always the operation's last signal, after "failed" when there was one.
void OnPrintFinished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  try {
    if (job->view != nullptr) job->done(job->end);
  } catch (...) {
  }
  if (job->view != nullptr) g_signal_handlers_disconnect_by_data(job->view, job);
  g_signal_handlers_disconnect_by_data(operation, job);
  delete job;
  g_object_unref(operation);
}

}  // namespace

std::string ChoosePrinter(HostState& state, const std::vector<PrinterInfo>& printers) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(state.view));
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  return platform::RunPrinterDialog(parent, printers);
}

void PrintPage(HostState& state, const std::string& printer,
               std::function<void(PrintJobEnd)> done) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, printer.c_str());
  WebKitPrintOperation* operation = webkit_print_operation_new(state.view);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);

  auto* job = new PrintJob{state.view, std::move(done), {}};
  g_signal_connect(state.view, "destroy", G_CALLBACK(OnViewDestroyed), job);
  g_signal_connect(operation, "failed", G_CALLBACK(OnPrintFailed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(OnPrintFinished), job);
  webkit_print_operation_print(operation);
}

}  // namespace tavrin::platform::WebView::webkit
