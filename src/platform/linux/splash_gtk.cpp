/*
 * Shows one undecorated splash window holding an image. The image is scaled by FitSplash, the
 * window is centred on the primary monitor, kept above other windows and can be moved with the
 * primary button. All state is in the global g_splash. The window's destroy handler clears it,
 * whether the window is destroyed by CloseSplash, by its lifetime timer or in any other way. While
 * a splash is shown, ShowSplash returns true and does nothing, so at most one exists. Nothing here
 * runs the GTK loop, so drawing, dragging and the timer happen only while the caller's loop runs.
 */
#include <gtk/gtk.h>

#include "platform/display.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/splash.h"

namespace tavrin::platform {

namespace {

// 15000 ms: the splash closes itself after 15 seconds if it is still open.
constexpr guint kSplashLifetimeMs = 15000;

struct Splash {
  GtkWidget* window = nullptr;
  GdkPixbuf* image = nullptr;
  guint timer = 0;
};
// The window is non-null exactly while a splash is shown. The image holds a reference that
// ForgetSplash drops.
Splash g_splash;

// Falls back to monitor 0 when no primary monitor is set. With no display or monitor, the
// rectangle is all zeros and goes to FitSplash as the screen size.
GdkRectangle PrimaryScreenArea() {
  GdkRectangle area{0, 0, 0, 0};
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return area;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
  return area;
}

// Returning TRUE stops any other draw handler from painting over the image. The image is painted
// at the origin because the window is exactly the image's size.
gboolean DrawSplash(GtkWidget*, cairo_t* cr, gpointer) {
  // Replace, not blend: the window's own pixels start fully transparent.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  if (g_splash.image != nullptr) {
    gdk_cairo_set_source_pixbuf(cr, g_splash.image, 0, 0);
    cairo_paint(cr);
  }
  return TRUE;
}

// Hands the move to the window manager. TRUE is returned for every press, so other buttons are
// swallowed too.
gboolean StartDrag(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    gtk_window_begin_move_drag(GTK_WINDOW(widget), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                               event->time);
  }
  return TRUE;
}

// Runs on realize, because a widget has no GdkWindow before then and the cursor could not be set.
void SetBusyCursor(GtkWidget* widget, gpointer) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr) return;
  const GObjectPtr<GdkCursor> cursor(
      gdk_cursor_new_from_name(gdk_window_get_display(window), "progress"));
  gdk_window_set_cursor(window, cursor.get());
}

// The destroy handler. The timer is removed unless it is the one now firing, since SplashTimeUp
// zeroes the id first and its source ends by returning G_SOURCE_REMOVE.
void ForgetSplash(GtkWidget*, gpointer) {
  if (g_splash.timer != 0) g_source_remove(g_splash.timer);
  g_splash.timer = 0;
  g_splash.window = nullptr;
  if (g_splash.image != nullptr) g_object_unref(g_splash.image);
  g_splash.image = nullptr;
}

gboolean SplashTimeUp(gpointer) {
  g_splash.timer = 0;
  CloseSplash();
  return G_SOURCE_REMOVE;
}

}  // namespace

bool ShowSplash(const std::string& imagePath, int maxWidth, int maxHeight) {
  // The image path and size limits are ignored when a splash is already shown.
  if (g_splash.window != nullptr) return true;
  if (!HasGraphicalSession()) return false;

  GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new_from_file(imagePath.c_str(), nullptr));
  if (!image) return false;
  const int image_width = gdk_pixbuf_get_width(image.get());
  const int image_height = gdk_pixbuf_get_height(image.get());
  const GdkRectangle screen = PrimaryScreenArea();
  const SplashSize size =
      FitSplash(image_width, image_height, maxWidth, maxHeight, screen.width, screen.height);
  // A zero width or height from FitSplash means the image cannot be shown.
  if (size.width == 0 || size.height == 0) return false;
  if (size.width != image_width || size.height != image_height) {
    // The scaled copy replaces the original, whose reference the reset drops.
    image.reset(gdk_pixbuf_scale_simple(image.get(), size.width, size.height, GDK_INTERP_HYPER));
    if (!image) return false;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* as_window = GTK_WINDOW(window);
  gtk_window_set_title(as_window, "Mivora Splash");
  gtk_window_set_decorated(as_window, FALSE);
  gtk_window_set_resizable(as_window, FALSE);
  gtk_window_set_type_hint(as_window, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
  gtk_window_set_skip_taskbar_hint(as_window, TRUE);
  gtk_window_set_skip_pager_hint(as_window, TRUE);
  gtk_window_set_keep_above(as_window, TRUE);
  gtk_window_set_accept_focus(as_window, FALSE);
  // App-paintable leaves the whole background to DrawSplash.
  gtk_widget_set_app_paintable(window, TRUE);
  // Per-pixel transparency needs an alpha visual; without one (no
  // compositor) the transparent parts simply show black.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
    gtk_widget_set_visual(window, visual);
  }
  gtk_widget_set_size_request(window, size.width, size.height);
  // Centres the window on the monitor. For example, a 600×400 splash on a 1920×1080 monitor at the
  // origin goes to (660, 340).
  gtk_window_move(as_window, screen.x + (screen.width - size.width) / 2,
                  screen.y + (screen.height - size.height) / 2);
  // Without this mask, StartDrag would receive no button presses.
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(window, "draw", G_CALLBACK(DrawSplash), nullptr);
  g_signal_connect(window, "button-press-event", G_CALLBACK(StartDrag), nullptr);
  g_signal_connect(window, "realize", G_CALLBACK(SetBusyCursor), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(ForgetSplash), nullptr);

  g_splash.window = window;
  // The pixbuf's reference moves into g_splash, and ForgetSplash releases it.
  g_splash.image = image.release();
  gtk_widget_show(window);
  g_splash.timer = g_timeout_add(kSplashLifetimeMs, SplashTimeUp, nullptr);
  return true;
}

void CloseSplash() {
  // Destroying the window fires ForgetSplash, which clears all state. With no splash shown,
  // nothing happens.
  if (g_splash.window != nullptr) gtk_widget_destroy(g_splash.window);
}

}  // namespace tavrin::platform
