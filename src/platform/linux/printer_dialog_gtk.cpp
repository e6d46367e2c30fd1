/*
 * Builds and runs a modal GTK 3 dialog that lists printers and returns the chosen name.
 * RunPrinterDialog fills a stack DialogState whose address every list and button handler receives.
 * Print and a double click go through ChooseSelected to an accept response, Cancel gives a cancel
 * response, and only an accept keeps state.chosen. A CSS provider is added to the screen while the
 * dialog runs and removed afterwards. ParentContentBlocked makes the parent's content insensitive
 * for the same span.
 */
#include "platform/linux/printer_dialog_gtk.h"

#include "platform/linux/gobject_ptr.h"

namespace tavrin::platform {

namespace {

constexpr const char* kTitle = "Select Printer";
constexpr const char* kPrompt = "Select a printer to print this page:";
constexpr const char* kNoPrinters =
    "No printers were found.\nPlease connect a printer and try again.";
// Minimum row height in pixels. With the list area 270 pixels high, 270 / 44 shows six rows before
// it scrolls.
constexpr int kRowHeight = 44;

// Scoped by the dialog's widget name, so the provider added to the screen for
// the dialog's lifetime styles nothing else.
constexpr const char* kStyle = R"css(
#tavrin-printer-dialog, #tavrin-printer-dialog headerbar {
  background: rgb(20,21,25);
  background-image: none;
  color: rgb(240,242,245);
  font-family: "Segoe UI", "Noto Sans", "DejaVu Sans", sans-serif;
  border: none;
  box-shadow: none;
}
#tavrin-printer-dialog decoration { border: none; box-shadow: none; margin: 0; }
#tavrin-printer-dialog.solid-csd { padding: 0; box-shadow: none; border: none; }
#tavrin-printer-dialog headerbar { min-height: 32px; padding: 0 6px; }
#tavrin-printer-dialog headerbar .title { font-size: 13px; font-weight: 400; }
#tavrin-printer-dialog headerbar button {
  background: none; border: none; box-shadow: none; color: rgb(210,215,225);
}
#tavrin-printer-dialog headerbar button:hover { background: rgb(45,48,58); }
#printer-prompt { font-size: 15px; font-weight: 700; color: rgb(240,242,245); }
#printer-notice { font-size: 13px; font-weight: 400; color: rgb(240,242,245); }
#printer-scroll, #printer-list, #printer-list row {
  background: rgb(28,30,36);
  color: rgb(230,235,240);
  border: none;
  box-shadow: none;
}
#printer-list row { padding: 0; outline: none; }
#printer-list row .printer-item {
  margin: 3px 4px;
  border-radius: 4px;
  border: 1px solid rgb(46,50,62);
  background: rgb(34,37,45);
}
#printer-list row:selected .printer-item {
  border-color: rgb(59,130,246);
  background: rgb(37,99,235);
}
#printer-list row .printer-name {
  font-size: 13px; font-weight: 400; color: rgb(225,230,240); margin-left: 12px;
}
#printer-list row:selected .printer-name { font-weight: 600; color: rgb(255,255,255); }
#printer-list row .printer-badge {
  min-width: 60px; min-height: 20px; margin-right: 10px;
  border-radius: 5px;
  background: rgb(59,130,246);
  color: rgb(255,255,255);
  font-size: 10px; font-weight: 700;
}
#printer-list row:selected .printer-badge { background: rgb(255,255,255); color: rgb(37,99,235); }
#tavrin-printer-dialog .printer-button {
  min-width: 120px; min-height: 40px; padding: 0;
  border-radius: 4px;
  font-size: 13px; font-weight: 600;
  background-image: none; box-shadow: none; text-shadow: none; outline-color: rgba(255,255,255,0.4);
}
#print-button { background: rgb(37,99,235); border: 1px solid rgb(59,130,246); color: #fff; }
#print-button:active { background: rgb(29,78,216); border-color: rgb(29,78,216); }
#cancel-button {
  background: rgb(45,48,58); border: 1px solid rgb(60,64,76); color: rgb(210,215,225);
}
#cancel-button:active { background: rgb(35,37,45); border-color: rgb(45,48,58); }
#print-button label, #cancel-button label { color: inherit; }
)css";

// Lives on RunPrinterDialog's stack, which outlives the dialog because the dialog is destroyed
// before return. printers points at the caller's vector, and chosen is set only by ChooseSelected.
struct DialogState {
  const std::vector<PrinterInfo>* printers = nullptr;
  GtkDialog* dialog = nullptr;
  GtkListBox* list = nullptr;
  std::string chosen;
};

// Print: the selected printer, or nothing happens when none is selected.
void ChooseSelected(DialogState& state) {
  if (state.list == nullptr) return;
  GtkListBoxRow* row = gtk_list_box_get_selected_row(state.list);
  if (row == nullptr) return;
  // Row index equals printer index because rows are added in vector order and never sorted or
  // filtered. An out-of-range index does nothing.
  const int index = gtk_list_box_row_get_index(row);
  if (index < 0 || static_cast<std::size_t>(index) >= state.printers->size()) return;
  state.chosen = (*state.printers)[static_cast<std::size_t>(index)].name;
  gtk_dialog_response(state.dialog, GTK_RESPONSE_ACCEPT);
}

void OnPrintClicked(GtkButton* /*button*/, gpointer data) {
  ChooseSelected(*static_cast<DialogState*>(data));
}

void OnCancelClicked(GtkButton* /*button*/, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  // Cleared so no earlier name survives; the cancel response alone already yields an empty result.
  state->chosen.clear();
  gtk_dialog_response(state->dialog, GTK_RESPONSE_CANCEL);
}

// A double click prints to the printer under the pointer at once.
gboolean OnListButtonPress(GtkWidget* /*widget*/, GdkEventButton* event, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  // Only a primary-button double click is taken. Other presses return FALSE so the list box still
  // handles them, for example selecting on a single click.
  if (event->type != GDK_2BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  GtkListBoxRow* row = gtk_list_box_get_row_at_y(state->list, static_cast<int>(event->y));
  // A press below the last row finds no row and is left to the list box.
  if (row == nullptr) return FALSE;
  gtk_list_box_select_row(state->list, row);
  ChooseSelected(*state);
  // TRUE stops further handling of the double click once the dialog has been answered.
  return TRUE;
}

// Enter is ignored: the dialog has no default button. Esc still cancels.
gboolean OnKeyPress(GtkWidget* /*widget*/, GdkEventKey* event, gpointer /*data*/) {
  // The handler sits on the dialog, so Enter is swallowed wherever the focus is. Escape is not
  // listed, so the dialog's own close binding still ends it with a non-accept response.
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* PrinterRow(const PrinterInfo& printer) {
  GtkWidget* row = gtk_list_box_row_new();
  gtk_widget_set_size_request(row, -1, kRowHeight);
  GtkWidget* item = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(item), "printer-item");
  GtkWidget* name = gtk_label_new(printer.name.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(name), "printer-name");
  gtk_label_set_xalign(GTK_LABEL(name), 0.0F);
  gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
  gtk_label_set_single_line_mode(GTK_LABEL(name), TRUE);
  gtk_widget_set_hexpand(name, TRUE);
  // The badge follows the name, so the name's end gap shrinks from 10 to 5 pixels.
  gtk_widget_set_margin_end(name, printer.isDefault ? 5 : 10);
  gtk_box_pack_start(GTK_BOX(item), name, TRUE, TRUE, 0);
  if (printer.isDefault) {
    GtkWidget* badge = gtk_label_new("DEFAULT");
    gtk_style_context_add_class(gtk_widget_get_style_context(badge), "printer-badge");
    gtk_widget_set_valign(badge, GTK_ALIGN_CENTER);
    gtk_box_pack_end(GTK_BOX(item), badge, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(row), item);
  return row;
}

GtkWidget* DialogButton(const char* text, const char* name) {
  GtkWidget* button = gtk_button_new_with_label(text);
  gtk_widget_set_name(button, name);
  gtk_style_context_add_class(gtk_widget_get_style_context(button), "printer-button");
  return button;
}

// Makes the parent window's content insensitive for its lifetime, then
// gives it back its input and the focus it had, unless the window is gone by
// then.
class ParentContentBlocked {
 public:
  explicit ParentContentBlocked(GtkWindow* parent) {
    if (parent == nullptr) return;
    // Only the window's direct child is blocked. A child already insensitive is left alone and
    // never re-enabled by this object.
    content_ = gtk_bin_get_child(GTK_BIN(parent));
    if (content_ == nullptr || !gtk_widget_get_sensitive(content_)) {
      content_ = nullptr;
      return;
    }
    // Read before the content is made insensitive.
    focus_ = gtk_window_get_focus(parent);
    // Weak pointers null these fields if the widgets are destroyed while the dialog runs, so the
    // destructor touches only live widgets.
    Watch(content_);
    Watch(focus_);
    gtk_widget_set_sensitive(content_, FALSE);
  }
  ~ParentContentBlocked() {
    if (content_ != nullptr) {
      gtk_widget_set_sensitive(content_, TRUE);
      Unwatch(content_);
    }
    if (focus_ != nullptr) {
      // Focus is restored only when the content is still there; a destroyed content leaves
      // content_ null.
      if (content_ != nullptr) gtk_widget_grab_focus(focus_);
      Unwatch(focus_);
    }
  }
  ParentContentBlocked(const ParentContentBlocked&) = delete;
  ParentContentBlocked& operator=(const ParentContentBlocked&) = delete;

 private:
  // Takes the field by reference, so GLib writes null into that very field when the widget is
  // finalized.
  static void Watch(GtkWidget*& widget) {
    if (widget != nullptr) {
      g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    }
  }
  // Callers check for null first. The weak pointer must go before this object does, or GLib would
  // later write into its freed fields.
  static void Unwatch(GtkWidget*& widget) {
    g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
  }

  GtkWidget* content_ = nullptr;
  GtkWidget* focus_ = nullptr;
};

}  // namespace

std::string RunPrinterDialog(GtkWindow* parent, const std::vector<PrinterInfo>& printers) {
  DialogState state;
  state.printers = &printers;

  const GObjectPtr<GtkCssProvider> owned_css(gtk_css_provider_new());
  GtkCssProvider* css = owned_css.get();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  // The parent's screen when there is one, so the style reaches the screen the dialog shows on.
  // The same screen is used for removal.
  GdkScreen* screen = parent != nullptr ? gtk_window_get_screen(parent) : gdk_screen_get_default();
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  GtkWidget* dialog = gtk_dialog_new();
  state.dialog = GTK_DIALOG(dialog);
  gtk_widget_set_name(dialog, "tavrin-printer-dialog");
  gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
  if (parent != nullptr) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    // Closing the window ends the dialog as a cancel.
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  }
  // A group of its own (after the parent's, which a transient window joins):
  // the modal grab then holds only the dialog, and the window's close button
  // still reaches the window instead of being swallowed by the grab.
  const GObjectPtr<GtkWindowGroup> group(gtk_window_group_new());
  gtk_window_group_add_window(group.get(), GTK_WINDOW(dialog));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), TRUE);
  // Centred on the screen, like the window it belongs to expects.
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // A title bar of our own, so it is dark under every window manager.
  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(header), kTitle);
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  // Only a close button on the right. Closing yields a non-accept response, so the result is
  // empty.
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), ":close");
  gtk_window_set_titlebar(GTK_WINDOW(dialog), header);
  gtk_widget_show(header);

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_box_set_spacing(GTK_BOX(content), 0);
  gtk_container_set_border_width(GTK_CONTAINER(content), 0);
  GtkWidget* body = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // A body width of 448 plus margins of 21 on each side gives content 490 pixels wide, and the
  // window is not resizable.
  gtk_widget_set_size_request(body, 448, -1);
  g_object_set(body, "margin-start", 21, "margin-end", 21, "margin-top", 18, "margin-bottom", 18,
               nullptr);
  gtk_box_pack_start(GTK_BOX(content), body, TRUE, TRUE, 0);

  GtkWidget* prompt = gtk_label_new(kPrompt);
  gtk_widget_set_name(prompt, "printer-prompt");
  gtk_label_set_xalign(GTK_LABEL(prompt), 0.0F);
  gtk_widget_set_margin_bottom(prompt, 10);
  gtk_box_pack_start(GTK_BOX(body), prompt, FALSE, FALSE, 0);

  // The list and the notice share one place: only one of them shows.
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_name(scroll, "printer-scroll");
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(scroll, -1, 270);
  GtkWidget* list = gtk_list_box_new();
  state.list = GTK_LIST_BOX(list);
  gtk_widget_set_name(list, "printer-list");
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_SINGLE);
  for (const PrinterInfo& printer : printers) {
    gtk_container_add(GTK_CONTAINER(list), PrinterRow(printer));
  }
  gtk_container_add(GTK_CONTAINER(scroll), list);
  gtk_box_pack_start(GTK_BOX(body), scroll, TRUE, TRUE, 0);

  GtkWidget* notice = gtk_label_new(kNoPrinters);
  gtk_widget_set_name(notice, "printer-notice");
  gtk_label_set_justify(GTK_LABEL(notice), GTK_JUSTIFY_CENTER);
  // Same height as the list, so the dialog keeps its size whichever of the two shows.
  gtk_widget_set_size_request(notice, -1, 270);
  gtk_box_pack_start(GTK_BOX(body), notice, TRUE, TRUE, 0);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_widget_set_margin_top(buttons, 16);
  GtkWidget* print = DialogButton("Print", "print-button");
  GtkWidget* cancel = DialogButton("Cancel", "cancel-button");
  gtk_box_pack_start(GTK_BOX(buttons), print, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), cancel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(body), buttons, FALSE, FALSE, 0);

  g_signal_connect(print, "clicked", G_CALLBACK(OnPrintClicked), &state);
  g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancelClicked), &state);
  g_signal_connect(list, "button-press-event", G_CALLBACK(OnListButtonPress), &state);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);

  // show_all comes first and the unused parts are hidden afterwards; the reverse order would show
  // them again.
  gtk_widget_show_all(body);
  if (printers.empty()) {
    gtk_widget_hide(scroll);
    // With no printers only Cancel remains, so nothing can reach ChooseSelected from the buttons.
    gtk_widget_hide(print);
  } else {
    gtk_widget_hide(notice);
    // The first printer in the caller's order is selected and focused, so Print works without a
    // click.
    gtk_list_box_select_row(GTK_LIST_BOX(list),
                            gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0));
    gtk_widget_grab_focus(GTK_WIDGET(gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0)));
  }

  // The page under the dialog takes no input while it is open; the grab no
  // longer keeps it away.
  const ParentContentBlocked blocked(parent);
  // Ours until destroyed below, also when the window took it along.
  const GObjectPtr<GtkWidget> held(GTK_WIDGET(g_object_ref(dialog)));
  // Runs a nested main loop until a response. It returns GTK_RESPONSE_NONE if the dialog is
  // destroyed, for example along with its parent.
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // Any response but ACCEPT, including the close button, Escape and destruction, gives an empty
  // name.
  std::string chosen = response == GTK_RESPONSE_ACCEPT ? state.chosen : std::string();
  // Destroyed while blocked and held are still in scope. On return, held drops its reference first
  // and blocked then restores the parent.
  gtk_widget_destroy(dialog);
  // Removed only once the dialog is gone, so the dialog stays styled until then.
  gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(css));
  return chosen;
}

}  // namespace tavrin::platform
