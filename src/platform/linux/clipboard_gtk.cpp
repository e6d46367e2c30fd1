/*
 * Puts text on the GTK clipboard and asks a clipboard manager to keep it, each on the main thread
 * with a 2 s wait.
 */
#include <gtk/gtk.h>

#include <chrono>

#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/main_loop.h"

namespace tavrin::platform {

void SetClipboardText(const std::string& text) {
  if (!HasGraphicalSession()) return;
  RunOnMainThreadAndWait(
      [text] {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
        // Marks every target storable, so a later StoreClipboard lets a manager keep the text.
        gtk_clipboard_set_can_store(clipboard, nullptr, 0);
      },
      std::chrono::milliseconds(2000));
}

void StoreClipboard() {
  if (!HasGraphicalSession()) return;
  RunOnMainThreadAndWait([] { gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)); },
                         std::chrono::milliseconds(2000));
}

}  // namespace tavrin::platform
