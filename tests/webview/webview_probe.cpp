// A window with one web host, driven line by line on stdin and reporting what
// the host reports, one line per event on stdout. The web view tests run it
// against the local Mivora server.
//
//   webview_probe [--kind player|init] [--api-base URL]
//                 [--content-url URL --content-type TYPE] [--data-suffix S]
//                 [--mivora-pins] [--page-scripts] [--watermark TEXT] [--toolbar]
//                 [--script FILE]...
//                 [--cancel-containing TEXT] [--mock-media] [--offline-page]
//
// Commands: navigate URL | html FILE | embed URL | post JSON | back | reload | close | quit |
//           pin SCOPE PIN (a rule learned now, after the engine started)
// Events:   ready 0|1 CODE STATUS | starting URI | completed 0|1 ERROR |
//           message TEXT | closed
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/web_host_setup.h"
#include "common/app_context.h"
#include "common/mivora_constants.h"
#include "common/url_reading.h"
#include "link/content_page.h"
#include "net/api_client.h"
#include "net/pin_store.h"
#include "platform/linux/web_view_gtk.h"
#include "platform/web_view.h"
#include "player/offline_page.h"
#include "player/page_scripts.h"

namespace {

using tavrin::platform::WebView::WebViewHost;

struct Options {
  tavrin::platform::WindowKind kind = tavrin::platform::WindowKind::kPlayer;
  std::string apiBase;
  std::string contentUrl;
  std::string contentType;
  std::string dataSuffix = "Tavrin/WebViewProbe";
  bool mivoraPins = false;
  bool pageScripts = false;
  std::optional<std::string> watermark;  // the PDF content's scripts, with this text
  bool toolbar = false;                  // the init window's toolbar
  std::vector<std::string> scripts;
  std::string cancelContaining;
  bool mockMedia = false;
  bool offlinePage = false;
  // Origins the web processes take as already checked (no check of their
  // own): only the engine's handshakes check them.
};

void Emit(const std::string& line) {
  // One event per line: line breaks inside a message are shown escaped.
  std::string text;
  for (const char c : line) text += c == '\n' ? std::string("\\n") : std::string(1, c);
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The platform's pin list, as the start-up sequence installs it.
void InstallMivoraPins() {
  std::vector<tavrin::PinEntry> table = tavrin::DefaultPins();
  if (auto client = tavrin::ApiClient::Open()) {
    (*client)->SetHeader("X-Secret", tavrin::constants::kPinListSecret.Reveal());
    const tavrin::ApiResponse answer = (*client)->Get(tavrin::constants::kPinListUrl.Reveal());
    if (answer.success) {
      if (auto parsed = tavrin::ParsePinList(answer.body)) table = std::move(*parsed);
    }
  }
  Emit("pins " + std::to_string(table.size()));
  tavrin::PinStore::Instance().SetPins(table);
}

const char* ErrorName(tavrin::platform::WebView::NavigationError error) {
  switch (error) {
    case tavrin::platform::WebView::NavigationError::kNone:
      return "none";
    case tavrin::platform::WebView::NavigationError::kCanceled:
      return "canceled";
    case tavrin::platform::WebView::NavigationError::kCertificate:
      return "certificate";
    case tavrin::platform::WebView::NavigationError::kNetwork:
      return "network";
    case tavrin::platform::WebView::NavigationError::kOther:
      return "other";
  }
  return "other";
}

struct Probe {
  Options options;
  std::unique_ptr<WebViewHost> created =
      tavrin::platform::WebView::CreateWebViewHost(TAVRIN_TEST_WEB_EXTENSION_DIR);
  WebViewHost& host = *created;
  GMainLoop* loop = nullptr;

  void Command(const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "navigate") {
      tavrin::NavigateWithMivoraHeaders(host, argument);
    } else if (verb == "html") {
      host.NavigateToString(ReadFile(argument));
    } else if (verb == "embed") {
      // The player's embed page around the lesson at argument.
      host.NavigateToString(
          tavrin::BuildContentPage(argument, options.watermark.value_or(""), "Tavrin"),
          tavrin::SecureOriginOf(argument));
    } else if (verb == "post") {
      if (!host.PostWebMessage(argument)) Emit("post-refused");
    } else if (verb == "back") {
      host.GoBack();
    } else if (verb == "reload") {
      host.Reload();
    } else if (verb == "close") {
      host.Close(5000);
      Emit("closed");
    } else if (verb == "pin") {
      const std::size_t blank = argument.find(' ');
      std::vector<tavrin::PinEntry> table = tavrin::PinStore::Instance().Entries();
      table.push_back({argument.substr(0, blank), {argument.substr(blank + 1)}});
      tavrin::PinStore::Instance().SetPins(std::move(table));
      Emit("pinned " + argument.substr(0, blank));
    } else if (verb == "quit") {
      g_main_loop_quit(loop);
    }
  }
};

gboolean OnInput(GIOChannel* channel, GIOCondition condition, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_NORMAL && line != nullptr) {
    std::string text(line, length);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    probe->Command(text);
    return TRUE;
  }
  g_free(line);
  if (status == G_IO_STATUS_AGAIN && (condition & G_IO_HUP) == 0) return TRUE;
  g_main_loop_quit(probe->loop);  // stdin closed
  return FALSE;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (flag == "--kind") {
      options.kind = value() == "init" ? tavrin::platform::WindowKind::kInit
                                       : tavrin::platform::WindowKind::kPlayer;
    } else if (flag == "--api-base") {
      options.apiBase = value();
    } else if (flag == "--content-url") {
      options.contentUrl = value();
    } else if (flag == "--content-type") {
      options.contentType = value();
    } else if (flag == "--data-suffix") {
      options.dataSuffix = value();
    } else if (flag == "--mivora-pins") {
      options.mivoraPins = true;
    } else if (flag == "--page-scripts") {
      options.pageScripts = true;
    } else if (flag == "--watermark") {
      options.watermark = value();
    } else if (flag == "--toolbar") {
      options.toolbar = true;
    } else if (flag == "--script") {
      options.scripts.push_back(value());
    } else if (flag == "--cancel-containing") {
      options.cancelContaining = value();
    } else if (flag == "--mock-media") {
      options.mockMedia = true;
    } else if (flag == "--offline-page") {
      options.offlinePage = true;
    } else {
      std::fprintf(stderr, "webview_probe: unknown option %s\n", flag.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Probe probe;
  if (!ParseOptions(argc, argv, probe.options)) return 2;
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "webview_probe: no display\n");
    return 2;
  }
  const Options& options = probe.options;
  tavrin::AppContext& app = tavrin::AppContext::Instance();
  app.SetApiBaseUrl(options.apiBase);
  app.contentUrl = options.contentUrl;
  app.contentType = options.contentType;
  if (options.mivoraPins) {
    InstallMivoraPins();
  } else {
    tavrin::PinStore::Instance().SetPins(tavrin::DefaultPins());
  }

  // As the program does: the engine's handshakes are checked from its first
  // process on.
  auto engineTls = tavrin::StartEngineTlsChecks(TAVRIN_TEST_TLS_MODULE_DIR);
  if (!engineTls) {
    std::fprintf(stderr, "webview_probe: %s\n", engineTls.error().message.c_str());
    return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_container_add(GTK_CONTAINER(overlay), gtk_label_new("Loading..."));
  gtk_widget_show_all(window);

  // The window code's own answers to the host: pin failures, camera,
  // learned origins, printing.
  WebViewHost& host = probe.host;
  tavrin::ConnectHostToProgram(host);
  tavrin::ConnectNewWindows(host, options.kind, [] { Emit("show content again"); });
  host.onNavigationStarting = [&options](const std::string& uri, bool& cancel) {
    Emit("starting " + uri);
    cancel = !options.cancelContaining.empty() &&
             uri.find(options.cancelContaining) != std::string::npos;
  };
  host.onWebMessage = [&host](const std::string& message) {
    Emit("message " + message);
    // The offline page's button, as the init window answers it.
    if (message == "btn_reload") host.Reload();
  };
  host.onNavigationCompleted = [](bool success, tavrin::platform::WebView::NavigationError error) {
    Emit(std::string("completed ") + (success ? "1 " : "0 ") + ErrorName(error));
  };
  auto* container = tavrin::platform::WebView::AsNativeContainer(GTK_CONTAINER(overlay));
  // The player's browser comes up as the program brings it up: prepared (its
  // web process started) while the link is read, then taken over with the
  // content, whose start data reach that process by message.
  if (options.kind == tavrin::platform::WindowKind::kPlayer) {
    tavrin::platform::WebView::PageSetup early = tavrin::PageSetupFor(options.kind);
    early.start.contentUrl.clear();
    early.start.contentType.clear();
    host.Prepare(container, options.dataSuffix, std::move(early));
  }
  const tavrin::Result<std::string, tavrin::platform::WebView::StartFailure> started =
      host.Initialize(container, options.dataSuffix, tavrin::PageSetupFor(options.kind));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X",
                static_cast<unsigned>(started ? 0 : started.error().code));
  Emit(std::string("ready ") + (started ? "1 " : "0 ") + hex + " " +
       (started ? *started : started.error().status));
  if (!started) return 1;
  host.ApplySettings();
  if (options.offlinePage) host.SetOfflinePage(tavrin::OfflinePageHtml());
  if (options.mockMedia) {
    WebKitSettings* settings =
        webkit_web_view_get_settings(tavrin::platform::WebView::WebKitViewOf(host));
    g_object_set(settings, "enable-mock-capture-devices", TRUE, nullptr);
  }
  if (options.pageScripts) {
    host.AddScriptOnDocumentCreated(std::string(tavrin::LoaderScript()));
    host.AddScriptOnDocumentCreated(std::string(tavrin::PrintRedirectScript()));
  }
  if (options.toolbar) host.AddScriptOnDocumentCreated(std::string(tavrin::NavToolbarScript()));
  if (options.watermark) {
    host.AddScriptOnDocumentCreated(tavrin::WatermarkScript(*options.watermark));
    host.AddScriptOnDocumentCreated(std::string(tavrin::PrintButtonScript()));
  }
  for (const std::string& script : options.scripts) {
    host.AddScriptOnDocumentCreated(ReadFile(script));
  }

  probe.loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), OnInput, &probe);
  g_main_loop_run(probe.loop);
  host.Close(5000);
  Emit("closed");
  g_io_channel_unref(input);
  g_main_loop_unref(probe.loop);
  return 0;
}
