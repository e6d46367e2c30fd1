// tavrin-dialog: a dialog page of the program's (platform/html_dialog.h), as
// a program of its own so that it stays open (and keeps a text on the
// clipboard) after the program that started it has exited.
//   tavrin-dialog TITLE WIDTH HEIGHT CLIPBOARD-TEXT PAGE
// Shows the page in a WIDTH x HEIGHT window centred on the screen and exits
// when the window is closed (by the window manager or by the page, as its
// Close button does).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/gobject_ptr.h"

namespace {

constexpr char kPageBase[] = "about:blank";
constexpr int kLargestSide = 16384;

// The page is all there is: no link, form or script may take the view
// elsewhere or open another window.
gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri != nullptr && g_strcmp0(uri, kPageBase) == 0) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void CloseWindow(WebKitWebView*, gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
}

void QuitLoop(GtkWidget*, gpointer) {
  gtk_main_quit();
}

// A window side in pixels; nothing for anything else.
std::optional<int> Side(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0 ||
      value > kLargestSide) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> width = argc == 6 ? Side(argv[2]) : std::nullopt;
  const std::optional<int> height = argc == 6 ? Side(argv[3]) : std::nullopt;
  if (!width || !height) {
    std::fprintf(stderr, "usage: tavrin-dialog TITLE WIDTH HEIGHT CLIPBOARD-TEXT PAGE\n");
    return 2;
  }
  // The arguments are texts, never toolkit options.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "tavrin-dialog: no graphical session\n");
    return 1;
  }
  const std::string title = argv[1];
  const std::string clipboardText = argv[4];
  const std::string page = argv[5];

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), *width, *height);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  g_signal_connect(window, "destroy", G_CALLBACK(QuitLoop), nullptr);

  // Nothing of this page is kept on disk.
  const tavrin::platform::GObjectPtr<WebKitWebContext> context(webkit_web_context_new_ephemeral());
  GtkWidget* view = webkit_web_view_new_with_context(context.get());
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(CloseWindow), window);
  gtk_container_add(GTK_CONTAINER(window), view);

  // The text is on the clipboard for as long as the dialog is open.
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, clipboardText.data(), static_cast<gint>(clipboardText.size()));
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);

  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), kPageBase);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();

  // Where a clipboard manager runs, it keeps the text after the dialog.
  gtk_clipboard_store(clipboard);
  return 0;
}
