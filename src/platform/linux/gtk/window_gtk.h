// GTK view of a top-level window, for the code that places a web view in it.
#pragma once

#include <gtk/gtk.h>

#include "platform/top_level_window.h"

namespace tavrin::platform {

// The window's GtkOverlay: its main child paints the loading text; web
// content is added with gtk_overlay_add_overlay and then covers it. Overlay
// children are hidden while the window is minimised. nullptr once the window
// is gone.
GtkOverlay* WindowOverlay(const TopLevelWindow& window);

// The GtkWindow itself; nullptr once it is gone.
GtkWindow* WindowWidget(const TopLevelWindow& window);

}  // namespace tavrin::platform
