#include <gtk/gtk.h>

#include <string>

#include "platform/dialogs.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/main_loop.h"
#include "platform/message_box_parts.h"

namespace tavrin::platform {

namespace {

GtkMessageType MessageTypeOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kWarning:
      return GTK_MESSAGE_WARNING;
    case MessageIcon::kError:
      return GTK_MESSAGE_ERROR;
    case MessageIcon::kQuestion:
      return GTK_MESSAGE_QUESTION;
    case MessageIcon::kInformation:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// Right-to-left layout for the whole box, and its text right-aligned (the
// start side of a right-to-left widget).
void MakeRightToLeft(GtkWidget* widget, gpointer) {
  gtk_widget_set_direction(widget, GTK_TEXT_DIR_RTL);
  if (GTK_IS_LABEL(widget)) {
    gtk_widget_set_halign(widget, GTK_ALIGN_START);
    gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
    gtk_label_set_justify(GTK_LABEL(widget), GTK_JUSTIFY_LEFT);
  }
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), MakeRightToLeft, nullptr);
}

void MakeSelectable(GtkWidget* widget, gpointer) {
  if (GTK_IS_LABEL(widget)) gtk_label_set_selectable(GTK_LABEL(widget), TRUE);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), MakeSelectable, nullptr);
}

// A right-to-left mark first makes the reading order right-to-left even when
// the text starts with a Latin letter.
constexpr char kRightToLeftMark[] = "\u200F";

MessageAnswer AnswerOf(gint response, MessageButtons buttons) {
  switch (response) {
    case GTK_RESPONSE_OK:
      return MessageAnswer::kOk;
    case GTK_RESPONSE_CANCEL:
      return MessageAnswer::kCancel;
    case GTK_RESPONSE_YES:
      return MessageAnswer::kYes;
    case GTK_RESPONSE_NO:
      return MessageAnswer::kNo;
    default:
      break;
  }
  // Closed without a button, as Escape or the close button would.
  return ClosedAnswer(buttons);
}

// Ctrl+C copies the box's title and text, so a learner can hand an error
// to support word for word.
gboolean CopyOnControlC(GtkWidget*, GdkEventKey* event, gpointer data) {
  const bool control = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
  if (!control || (event->keyval != GDK_KEY_c && event->keyval != GDK_KEY_C)) return FALSE;
  const auto* options = static_cast<const MessageBoxOptions*>(data);
  const std::string text = options->title + "\n" + options->text;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                         static_cast<gint>(text.size()));
  return TRUE;
}

}  // namespace

MessageAnswer ShowMessageBoxHere(const MessageBoxOptions& options) {
  GtkButtonsType buttons = GTK_BUTTONS_OK;
  gint default_response = GTK_RESPONSE_OK;
  if (options.buttons == MessageButtons::kOkCancel) buttons = GTK_BUTTONS_OK_CANCEL;
  if (options.buttons == MessageButtons::kYesNo) {
    buttons = GTK_BUTTONS_YES_NO;
    default_response = GTK_RESPONSE_YES;
  }
  const std::string text = options.rightToLeft ? kRightToLeftMark + options.text : options.text;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageTypeOf(options.icon),
                                             buttons, "%s", text.c_str());
  GtkWindow* window = GTK_WINDOW(dialog);
  // A group of its own: its modal grab must not swallow the close of the
  // program's main window, which ends the program and dismisses the box.
  const GObjectPtr<GtkWindowGroup> group(gtk_window_group_new());
  gtk_window_group_add_window(group.get(), window);
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_urgency_hint(window, TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);
  if (options.rightToLeft) MakeRightToLeft(dialog, nullptr);
  // `options` outlives the dialog: it is destroyed before this function returns.
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(CopyOnControlC),
                   const_cast<MessageBoxOptions*>(&options));
  if (options.selectableText) {
    MakeSelectable(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)), nullptr);
  }
  gtk_widget_show_all(dialog);
  gtk_window_present(window);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  DrainPendingEvents();
  return AnswerOf(response, options.buttons);
}

void DismissDialogs() {
  // The list does not hold the windows; an answered dialog may go away.
  GList* windows = gtk_window_list_toplevels();
  g_list_foreach(
      windows, [](gpointer window, gpointer) { g_object_ref(window); }, nullptr);
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free_full(windows, g_object_unref);
}

}  // namespace tavrin::platform
