// The bare programs the player is measured against (tools/bench/README.md):
//   page_bench plain <url> [--stay]  a minimal WebKitGTK program: a 1280 x 720
//                                    window (the player's) with a bare web
//                                    view opening the URL, nothing else
//   page_bench host <url> [--stay]   the player's web host, with its
//                                    web-process extension applying the
//                                    request policy to every request
//   page_bench dialog                a 700 x 580 dialog window with a bare web
//                                    view showing a short error page
//   page_bench box                   a GTK message box with a short text in
//                                    two languages
// plain and host print "bench-mark engine-start <wall-clock ns>" just before
// the web view is created and "bench-mark content-loaded <ns>" when its main
// frame has finished loading; they exit then, unless --stay is given. dialog
// and box run until they are killed (their windows are timed by
// tavrin-map-watch). Meant to run inside the sandbox on a display.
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

constexpr int kPlayerWidth = 1280;
constexpr int kPlayerHeight = 720;
constexpr int kDialogWidth = 700;
constexpr int kDialogHeight = 580;

bool g_stay = false;

void Mark(const char* phase) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf(
      "bench-mark %s %lld\n", phase,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stdout);
}

void MarkLoaded() {
  Mark("content-loaded");
  if (!g_stay) gtk_main_quit();
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) MarkLoaded();
}

GtkWidget* PlayerSizedWindow() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kPlayerWidth, kPlayerHeight);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show_all(window);
  return overlay;
}

int RunPlain(const std::string& url) {
  GtkWidget* overlay = PlayerSizedWindow();
  Mark("engine-start");
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  gtk_container_add(GTK_CONTAINER(overlay), view);
  gtk_widget_show(view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_main();
  return 0;
}

int RunHost(const std::string& url) {
  GtkWidget* overlay = PlayerSizedWindow();
  tavrin::PinStore::Instance().SetPins(tavrin::DefaultPins());
  auto host = tavrin::platform::WebView::CreateWebViewHost(TAVRIN_BENCH_WEB_EXTENSION_DIR);
  tavrin::ConnectHostToProgram(*host);
  host->onNavigationCompleted = [](bool, tavrin::platform::WebView::NavigationError) {
    MarkLoaded();
  };
  Mark("engine-start");
  const tavrin::Result<std::string, tavrin::platform::WebView::StartFailure> started =
      host->Initialize(reinterpret_cast<tavrin::platform::WebView::NativeContainer*>(overlay),
                       "tavrin-bench/data",
                       tavrin::PageSetupFor(tavrin::platform::WindowKind::kPlayer));
  if (!started) {
    std::fprintf(stderr, "web host failed: %s\n", started.error().status.c_str());
    return 1;
  }
  tavrin::NavigateWithMivoraHeaders(*host, url);
  gtk_main();
  host->Close(5000);
  return 0;
}

// About as much as an error dialog shows: a title, a message in two
// languages, a code and two buttons.
constexpr char kDialogPage[] =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
    "body{font-family:sans-serif;margin:24px;background:#f5f5f5;color:#222}"
    "h1{font-size:20px;color:#b00020}p{line-height:1.5}"
    "pre{background:#fff;border:1px solid #ccc;padding:8px;white-space:pre-wrap}"
    "button{padding:6px 18px;margin-right:8px}</style></head><body>"
    "<h1>Error</h1><p>Something went wrong. Send the code below to support.</p>"
    "<p dir='rtl'>حدث خطأ. يرجى إرسال الكود أدناه للدعم.</p>"
    "<pre>0123456789abcdef0123456789abcdef0123456789abcdef</pre>"
    "<button>Copy</button><button>Close</button></body></html>";

int RunDialog() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Error");
  gtk_window_set_default_size(GTK_WINDOW(window), kDialogWidth, kDialogHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kDialogPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();
  return 0;
}

int RunBox() {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_OK, "%s", "Already open.\n\nمفتوح بالفعل.");
  gtk_window_set_title(GTK_WINDOW(box), "Box");
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_widget_show_all(box);
  gtk_window_present(GTK_WINDOW(box));
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return 0;
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s plain|host <url> [--stay] | dialog | box\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(argv[0]);
  const std::string mode = argv[1];
  const bool takes_url = mode == "plain" || mode == "host";
  if (takes_url) {
    const bool stay = argc == 4 && std::strcmp(argv[3], "--stay") == 0;
    if (argc != 3 && !stay) return Usage(argv[0]);
    g_stay = stay;
  } else if (argc != 2 || (mode != "dialog" && mode != "box")) {
    return Usage(argv[0]);
  }
  gtk_init(nullptr, nullptr);
  if (mode == "plain") return RunPlain(argv[2]);
  if (mode == "host") return RunHost(argv[2]);
  if (mode == "dialog") return RunDialog();
  return RunBox();
}
