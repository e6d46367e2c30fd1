/*
 * Builds a GTK top-level window whose content sits in an overlay above a drawing area that paints
 * a centred loading text on black. Impl owns the widget pointers and is the data of every signal
 * handler it connects. While the window is iconified, its state handler hides the overlay's other
 * children, and on restore it shows only those it hid. The destroy signal clears the pointers
 * before calling the owner's handler, so the methods that check the window then do nothing.
 */
#include <gtk/gtk.h>

#include <utility>

#include "platform/gtk/window_gtk.h"
#include "platform/top_level_window.h"

namespace tavrin::platform {

namespace {

constexpr char kLoadingText[] = "جاري التحميل... Loading...";

// Paints black over the whole area, then the text in light grey; TRUE ends the draw emission here.
gboolean PaintLoadingText(GtkWidget* widget, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);

  PangoLayout* layout = gtk_widget_create_pango_layout(widget, kLoadingText);
  // One left-to-right line: the Arabic words first, then the English ones.
  pango_layout_set_auto_dir(layout, FALSE);
  PangoFontDescription* font = pango_font_description_from_string("Segoe UI, Noto Sans, Sans");
  pango_font_description_set_absolute_size(font, 18 * PANGO_SCALE);
  pango_font_description_set_weight(font, PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);

  int text_width = 0;
  int text_height = 0;
  // Centring uses the laid-out pixel size: an 800x600 area with 300x24 text starts drawing at
  // (250, 288).
  pango_layout_get_pixel_size(layout, &text_width, &text_height);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgb(cr, 200 / 255.0, 200 / 255.0, 200 / 255.0);
  cairo_move_to(cr, (width - text_width) / 2.0, (height - text_height) / 2.0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return TRUE;
}

}  // namespace

struct TopLevelWindow::Impl {
  GtkWidget* window = nullptr;
  GtkWidget* overlay = nullptr;
  GtkWidget* loading_layer = nullptr;
  std::function<void()> destroy_handler;
  bool minimized = false;

  // Marks the content this window hid itself, so that restoring never shows
  // content its owner had hidden.
  static constexpr char kHiddenWhileMinimized[] = "tavrin-hidden-while-minimized";

  static void HideOrShowContent(GtkWidget* child, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The loading layer is never hidden, so the loading text stays behind the hidden content.
    if (child == self->loading_layer) return;
    if (self->minimized) {
      // A child its owner already hid gets no mark, so restoring leaves it hidden.
      if (!gtk_widget_get_visible(child)) return;
      g_object_set_data(G_OBJECT(child), kHiddenWhileMinimized, GINT_TO_POINTER(1));
      gtk_widget_hide(child);
    } else if (g_object_get_data(G_OBJECT(child), kHiddenWhileMinimized) != nullptr) {
      g_object_set_data(G_OBJECT(child), kHiddenWhileMinimized, nullptr);
      gtk_widget_show(child);
    }
  }

  // Only a change of the iconified bit acts; FALSE lets the toolkit's other handlers run.
  static gboolean OnStateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
    self->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    // The web content does not render while minimised; restoring shows it
    // again at the size the overlay gives it.
    gtk_container_foreach(GTK_CONTAINER(self->overlay), HideOrShowContent, self);
    return FALSE;
  }

  // Clearing the pointers first makes IsAlive false and the other methods no-ops inside the
  // handler.
  static void OnDestroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->window = nullptr;
    self->overlay = nullptr;
    self->loading_layer = nullptr;
    // Taken out of the slot before the call, so the handler runs at most once.
    std::function<void()> handler = std::exchange(self->destroy_handler, nullptr);
    if (handler) {
      try {
        handler();
      } catch (...) {
        // Nothing may unwind into the toolkit's signal emission.
      }
    }
  }
};

TopLevelWindow::TopLevelWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<TopLevelWindow> TopLevelWindow::Create(const Options& options) {
  auto impl = std::make_unique<Impl>();
  impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // On failure the Impl is freed and the caller gets null.
  if (impl->window == nullptr) return nullptr;
  GtkWindow* window = GTK_WINDOW(impl->window);
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, options.width, options.height);
  // An empty role sets none.
  if (!options.role.empty()) gtk_window_set_role(window, options.role.c_str());

  impl->overlay = gtk_overlay_new();
  impl->loading_layer = gtk_drawing_area_new();
  g_signal_connect(impl->loading_layer, "draw", G_CALLBACK(PaintLoadingText), nullptr);
  gtk_container_add(GTK_CONTAINER(impl->overlay), impl->loading_layer);
  gtk_container_add(GTK_CONTAINER(impl->window), impl->overlay);

  g_signal_connect(impl->window, "window-state-event", G_CALLBACK(Impl::OnStateChanged),
                   impl.get());
  g_signal_connect(impl->window, "destroy", G_CALLBACK(Impl::OnDestroyed), impl.get());
  // Shows the loading layer along with the window.
  gtk_widget_show_all(impl->window);
  return std::unique_ptr<TopLevelWindow>(new TopLevelWindow(std::move(impl)));
}

TopLevelWindow::~TopLevelWindow() {
  if (impl_->window == nullptr) return;
  GtkWidget* window = impl_->window;
  // Disconnecting first keeps OnDestroyed from running, so a window destroyed by its owner never
  // calls the destroy handler.
  g_signal_handlers_disconnect_by_data(window, impl_.get());
  impl_->window = nullptr;
  gtk_widget_destroy(window);
}

void TopLevelWindow::SetDestroyHandler(std::function<void()> handler) {
  impl_->destroy_handler = std::move(handler);
}

void TopLevelWindow::BringToFront() {
  if (impl_->window == nullptr) return;
  GtkWindow* window = GTK_WINDOW(impl_->window);
  gtk_widget_show(impl_->window);
  // Keep-above is set only while presenting, then cleared, so the window does not stay above
  // others.
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_present(window);
  gtk_window_set_keep_above(window, FALSE);
}

bool TopLevelWindow::IsAlive() const {
  return impl_->window != nullptr;
}

void TopLevelWindow::SetFullscreen(bool fullscreen) {
  if (impl_->window == nullptr) return;
  if (fullscreen) {
    gtk_window_fullscreen(GTK_WINDOW(impl_->window));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(impl_->window));
  }
}

void TopLevelWindow::Resize(int width, int height) {
  // Any size below 1 in either direction is ignored.
  if (impl_->window == nullptr || width < 1 || height < 1) return;
  gtk_window_resize(GTK_WINDOW(impl_->window), width, height);
}

bool TopLevelWindow::IsMinimized() const {
  // Once the window is destroyed, this reads false whatever the last state event said.
  return impl_->window != nullptr && impl_->minimized;
}

void* TopLevelWindow::NativeContainer() const {
  // Null after the window is destroyed.
  return impl_->overlay;
}

GtkOverlay* WindowOverlay(const TopLevelWindow& window) {
  return static_cast<GtkOverlay*>(window.NativeContainer());
}

GtkWindow* WindowWidget(const TopLevelWindow& window) {
  GtkWidget* overlay = static_cast<GtkWidget*>(window.NativeContainer());
  if (overlay == nullptr) return nullptr;
  // The overlay's toplevel is the window it was added to.
  return GTK_WINDOW(gtk_widget_get_toplevel(overlay));
}

void SetDefaultWindowIcons(const std::vector<std::string>& pngPaths) {
  GList* icons = nullptr;
  for (const std::string& path : pngPaths) {
    // A file that fails to load is skipped and its error dropped.
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(path.c_str(), nullptr)) {
      icons = g_list_append(icons, icon);
    }
  }
  // When no file loaded, the default icons stay as they were.
  if (icons == nullptr) return;
  gtk_window_set_default_icon_list(icons);
  // GTK keeps its own references to the icons, so the list and the references taken here are
  // released.
  g_list_free_full(icons, g_object_unref);
}

}  // namespace tavrin::platform
