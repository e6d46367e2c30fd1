// Loads one URL once and prints how long it took, in one of two ways:
//   page_bench plain <url>   a minimal WebKitGTK program: a window with a
//                            bare web view, nothing else
//   page_bench host <url>    the player's web host, with its web-process
//                            extension applying the request policy to every
//                            request (pin pre-flight, platform headers)
// Prints "bench-mark content-loaded <wall-clock ns>" when the main frame has
// finished loading, then exits. Meant to run inside the platform sandbox on
// a display (tools/bench/README.md).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/web_host_setup.h"
#include "net/pin_store.h"
#include "platform/web_view.h"

namespace {

void MarkLoaded() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf(
      "bench-mark content-loaded %lld\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stdout);
  gtk_main_quit();
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) MarkLoaded();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "plain") != 0 && std::strcmp(argv[1], "host") != 0)) {
    std::fprintf(stderr, "usage: %s plain|host <url>\n", argv[0]);
    return 2;
  }
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show_all(window);
  const std::string url = argv[2];

  if (std::strcmp(argv[1], "plain") == 0) {
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    gtk_container_add(GTK_CONTAINER(overlay), view);
    gtk_widget_show(view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    gtk_main();
    return 0;
  }

  tavrin::PinStore::Instance().SetPins(tavrin::DefaultPins());
  auto host = tavrin::WebView::CreateWebViewHost(TAVRIN_BENCH_WEB_EXTENSION_DIR);
  tavrin::ConnectHostToProgram(*host);
  host->onNavigationCompleted = [](bool, tavrin::WebView::NavigationError) { MarkLoaded(); };
  const tavrin::Result<std::string, tavrin::WebView::StartFailure> started =
      host->Initialize(reinterpret_cast<tavrin::WebView::NativeContainer*>(overlay),
                       "tavrin-bench/data", tavrin::PageSetupFor(tavrin::WindowKind::kPlayer));
  if (!started) {
    std::fprintf(stderr, "web host failed: %s\n", started.error().status.c_str());
    return 1;
  }
  tavrin::NavigateWithPlatformHeaders(*host, url);
  gtk_main();
  host->Close(5000);
  return 0;
}
