// tavrin-dialog: the diagnostic dialog of the player, as a program of its own
// so that it stays open (and keeps the code on the clipboard) after the player
// has exited.
//   tavrin-dialog TITLE ENGLISH-MESSAGE ARABIC-MESSAGE CODE
// Shows the dialog page in a 700 x 580 window centred on the screen and exits
// when the window is closed (by the window manager or the page's Close
// button).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "diag/diagnostic_page.h"

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 580;
constexpr char kPageBase[] = "about:blank";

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tavrin-dialog TITLE ENGLISH-MESSAGE ARABIC-MESSAGE CODE\n");
    return 2;
  }
  // The arguments are texts, never toolkit options.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "tavrin-dialog: no graphical session\n");
    return 1;
  }
  const std::string title = argv[1];
  const std::string code = argv[4];
  const std::string page = tavrin::BuildDiagnosticPage(title, argv[2], argv[3], code);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  g_signal_connect(window, "destroy", G_CALLBACK(QuitLoop), nullptr);

  // Nothing of this page is kept on disk.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(CloseWindow), window);
  gtk_container_add(GTK_CONTAINER(window), view);

  // The code is on the clipboard for as long as the dialog is open.
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, code.data(), static_cast<gint>(code.size()));
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);

  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), kPageBase);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();

  // Where a clipboard manager runs, it keeps the code after the dialog.
  gtk_clipboard_store(clipboard);
  return 0;
}
