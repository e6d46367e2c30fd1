// A window with one web host whose page can print, driven line by line on
// stdin. Reports what the host reports and, while the printer dialog is open,
// what the dialog shows and where its rows and buttons are on the screen.
//
//   print_probe
//
// Commands: html FILE | post JSON | snapshot FILE | quit
// Events:   ready 0|1 | completed 0|1 | message TEXT |
//           dialog TEXT|TEXT|... (every visible text, in order) |
//           at TEXT X Y (screen centre of a row or button) | dialog-closed |
//           snapshot 0|1
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/web_host_setup.h"
#include "net/pin_store.h"
#include "platform/linux/web_view_gtk.h"
#include "platform/web_view.h"
#include "player/page_scripts.h"
#include "player/web_messages.h"

namespace {

using tavrin::platform::WebView::WebViewHost;

// Compared exactly with each toplevel's title; the same text opens the dialog line, while Visit
// skips the header bar so the title is not listed twice.
constexpr const char* kDialogTitle = "Select Printer";

// Turns each newline into a backslash and n so one event stays one stdout line, as the two-line
// no-printers notice the test expects shows, and flushes so the reader of the pipe sees it at
// once.
void Emit(const std::string& line) {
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

// The printer dialog on screen (the last one when there are several), and
// how many there are.
GtkWindow* FindDialog(int* count = nullptr) {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  int shown = 0;
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    const char* title = gtk_window_get_title(window);
    // Only mapped windows count, so a dialog hidden but not yet destroyed already reads as closed.
    if (title != nullptr && std::string(title) == kDialogTitle &&
        gtk_widget_get_mapped(GTK_WIDGET(window))) {
      found = window;
      ++shown;
    }
  }
  g_list_free(windows);
  if (count != nullptr) *count = shown;
  return found;
}

// Filled by one Visit pass: label texts in widget order for the dialog line, and the at lines; top
// is the dialog, the frame that positions are measured in.
struct Walk {
  std::vector<std::string> texts;
  std::vector<std::string> places;
  GtkWidget* top = nullptr;
};

// A label yields its text; a container joins its children's texts depth first with single spaces,
// so a row holding labels A and B reads A B; any other widget yields nothing.
std::string WidgetText(GtkWidget* widget) {
  std::string text;
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      const std::string part = WidgetText(GTK_WIDGET(child->data));
      if (!part.empty()) text += (text.empty() ? "" : " ") + part;
    }
    g_list_free(children);
  }
  return text;
}

// Takes the centre of the widget's allocation, maps it into the dialog's coordinates, then adds
// the dialog window's screen origin: a centre mapping to 200, 300 in a dialog at 10, 20 gives at
// Print 210 320 for xdotool.
void Place(Walk& walk, GtkWidget* widget) {
  GtkAllocation size;
  gtk_widget_get_allocation(widget, &size);
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(widget, walk.top, size.width / 2, size.height / 2, &x, &y);
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(walk.top), &originX, &originY);
  walk.places.push_back("at " + WidgetText(widget) + " " + std::to_string(originX + x) + " " +
                        std::to_string(originY + y));
}

// An invisible widget is skipped with all it contains; forall walks internal children as well as
// added ones.
void Visit(GtkWidget* widget, gpointer data) {
  auto& walk = *static_cast<Walk*>(data);
  // The title is reported on its own.
  if (!gtk_widget_get_visible(widget) || GTK_IS_HEADER_BAR(widget)) return;
  if (GTK_IS_LABEL(widget)) {
    const char* text = gtk_label_get_text(GTK_LABEL(widget));
    if (text != nullptr && *text != '\0') walk.texts.push_back(text);
  }
  // Every list row gets a position, but a button only when it shows text, since the test finds
  // positions by that text.
  if (GTK_IS_LIST_BOX_ROW(widget) || (GTK_IS_BUTTON(widget) && !WidgetText(widget).empty())) {
    Place(walk, widget);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), Visit, data);
}

struct Probe {
  // host refers to the object that created holds, so created must stay declared first.
  std::unique_ptr<WebViewHost> created =
      tavrin::platform::WebView::CreateWebViewHost(TAVRIN_TEST_WEB_EXTENSION_DIR);
  WebViewHost& host = *created;
  GMainLoop* loop = nullptr;
  // Set on the first poll that finds the dialog and cleared on the first that does not, so each
  // opening and each closing is reported once.
  bool dialogShown = false;

  // The dialog is modal and runs its own loop: this keeps watching for it.
  void WatchDialog() {
    GtkWindow* dialog = FindDialog();
    if (dialog != nullptr && !dialogShown) {
      dialogShown = true;
      Walk walk;
      walk.top = GTK_WIDGET(dialog);
      Visit(walk.top, &walk);
      std::string line = std::string("dialog ") + gtk_window_get_title(dialog);
      for (const std::string& text : walk.texts) line += "|" + text;
      // Positions go out before the dialog line: the test waits for that line and then reads the
      // at lines, newest first.
      for (const std::string& place : walk.places) Emit(place);
      Emit(line);
    } else if (dialog == nullptr && dialogShown) {
      dialogShown = false;
      Emit("dialog-closed");
    }
  }

  // Captures the dialog's window as a PNG; with no dialog open or a failed save it answers
  // snapshot 0.
  void Snapshot(const std::string& path) {
    GtkWindow* dialog = FindDialog();
    bool saved = false;
    if (dialog != nullptr) {
      GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(dialog));
      GdkPixbuf* image = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                    gdk_window_get_height(window));
      if (image != nullptr) {
        saved = gdk_pixbuf_save(image, path.c_str(), "png", nullptr, nullptr) != FALSE;
        g_object_unref(image);
      }
    }
    Emit(saved ? "snapshot 1" : "snapshot 0");
  }

  void Command(const std::string& line) {
    // The verb is the text up to the first space and the argument all after it; unknown verbs are
    // ignored without any answer.
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "html") {
      host.NavigateToString(ReadFile(argument));
    } else if (verb == "post") {
      if (!host.PostWebMessage(argument)) Emit("post-refused");
    } else if (verb == "snapshot") {
      Snapshot(argument);
    } else if (verb == "count-dialogs") {
      int count = 0;
      FindDialog(&count);
      Emit("dialogs " + std::to_string(count));
    } else if (verb == "quit") {
      g_main_loop_quit(loop);
    }
  }
};

// Reads one line per call and strips its trailing CR and LF; returning TRUE keeps the watch.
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
  // A read that would block without a hangup waits for more; end of input, an error or a hangup
  // stops the main loop, so closing stdin ends the probe.
  if (status == G_IO_STATUS_AGAIN && (condition & G_IO_HUP) == 0) return TRUE;
  g_main_loop_quit(probe->loop);
  return FALSE;
}

gboolean OnWatch(gpointer data) {
  static_cast<Probe*>(data)->WatchDialog();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 when no display can be opened, before anything else is set up.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "print_probe: no display\n");
    return 2;
  }
  tavrin::PinStore::Instance().SetPins(tavrin::DefaultPins());
  Probe probe;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show_all(window);

  WebViewHost& host = probe.host;
  // Printers offered and print answers as the program gives them; print
  // requests routed the way both windows route them.
  tavrin::ConnectHostToProgram(host);
  // Every message is echoed before it is acted on; the test's tear-down matches each message
  // requestPrint line against a message got answer.
  host.onWebMessage = [&host](const std::string& message) {
    Emit("message " + message);
    if (tavrin::IsPrintRequestMessage(message)) host.ShowSystemPrintDialog();
  };
  host.onNavigationCompleted = [](bool success, tavrin::platform::WebView::NavigationError) {
    Emit(std::string("completed ") + (success ? "1" : "0"));
  };
  const bool started =
      host.Initialize(tavrin::platform::WebView::AsNativeContainer(GTK_CONTAINER(overlay)),
                      "Tavrin/PrintProbe",
                      tavrin::PageSetupFor(tavrin::platform::WindowKind::kPlayer))
          .ok();
  // Reported either way so the test's wait ends; on failure the probe then exits with 1.
  Emit(std::string("ready ") + (started ? "1" : "0"));
  if (!started) return 1;
  host.ApplySettings();
  host.AddScriptOnDocumentCreated(std::string(tavrin::PrintRedirectScript()));
  // The PDF lessons' watermark, hidden on screen: the printout must carry it.
  host.AddScriptOnDocumentCreated(tavrin::WatermarkScript("PRINTMARK"));

  // Input lines from fd 0 and the 100 ms dialog poll both run on this loop until quit or end of
  // input.
  probe.loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), OnInput, &probe);
  g_timeout_add(100, OnWatch, &probe);
  g_main_loop_run(probe.loop);
  host.Close(5000);
  g_io_channel_unref(input);
  g_main_loop_unref(probe.loop);
  return 0;
}
