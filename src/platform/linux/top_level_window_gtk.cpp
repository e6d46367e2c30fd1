/*
 * Builds a GTK top-level window whose only child is an overlay. The overlay's base child is a
 * drawing area that paints a centred loading message on black. Web content reaches the overlay
 * through NativeContainer and WindowOverlay, and ShowWatermark lays a pass-through watermark layer
 * above it. WindowState lives on the heap, is owned by GtkTopLevelWindow and is the user data of
 * the window's state and destroy handlers. The destructor therefore disconnects those handlers
 * before it destroys the widget, while a destroy from elsewhere nulls every pointer and runs the
 * destroy handler once.
 */
#include <gtk/gtk.h>

#include <utility>

#include "platform/linux/gobject_ptr.h"
#include "platform/linux/gtk/watermark_layer_gtk.h"
#include "platform/linux/gtk/window_gtk.h"
#include "platform/top_level_window.h"

namespace tavrin::platform {

namespace {

constexpr char kLoadingText[] = "جاري التحميل... Loading...";

// Draw handler of the loading layer: fills the whole allocation black, then draws the text in
// light grey; returning TRUE stops any later draw handler of this widget.
gboolean PaintLoadingText(GtkWidget* widget, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);

  const GObjectPtr<PangoLayout> owned(gtk_widget_create_pango_layout(widget, kLoadingText));
  PangoLayout* layout = owned.get();
  // One left-to-right line: the Arabic words first, then the English ones.
  pango_layout_set_auto_dir(layout, FALSE);
  PangoFontDescription* font = pango_font_description_from_string("Segoe UI, Noto Sans, Sans");
  // An absolute size of 18 * PANGO_SCALE is 18 device pixels, whatever the screen's resolution
  // setting.
  pango_font_description_set_absolute_size(font, 18 * PANGO_SCALE);
  pango_font_description_set_weight(font, PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  // The layout keeps its own copy of the description, so it is freed at once.
  pango_font_description_free(font);

  int text_width = 0;
  int text_height = 0;
  pango_layout_get_pixel_size(layout, &text_width, &text_height);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgb(cr, 200 / 255.0, 200 / 255.0, 200 / 255.0);
  // Centring example: an 800×600 area and a 300×24 text start at (250, 288); a text wider than the
  // area gets a negative x and is clipped equally on both sides.
  cairo_move_to(cr, (width - text_width) / 2.0, (height - text_height) / 2.0);
  pango_cairo_show_layout(cr, layout);
  return TRUE;
}

// The widget pointers are borrowed from the window's own widget tree and are set to null when it
// is destroyed, which every method checks.
struct WindowState {
  GtkWidget* window = nullptr;
  GtkWidget* overlay = nullptr;
  GtkWidget* loading_layer = nullptr;
  GtkWidget* watermark_layer = nullptr;
  std::function<void()> destroy_handler;
  // The iconified state last reported by window-state-event; false until the first report.
  bool minimized = false;

  // Marks the content this window hid itself, so that restoring never shows
  // content its owner had hidden.
  static constexpr char kHiddenWhileMinimized[] = "tavrin-hidden-while-minimized";

  // Callback for gtk_container_foreach over the overlay's children. While minimised it hides
  // visible children and tags them, and after restore it shows only the tagged ones and clears the
  // tag. A second pass while minimised finds the tagged children already hidden and keeps their
  // tags. The loading layer is skipped, so it always stays as the base.
  static void HideOrShowContent(GtkWidget* child, gpointer data) {
    auto* self = static_cast<WindowState*>(data);
    if (child == self->loading_layer) return;
    if (self->minimized) {
      if (!gtk_widget_get_visible(child)) return;
      g_object_set_data(G_OBJECT(child), kHiddenWhileMinimized, GINT_TO_POINTER(1));
      gtk_widget_hide(child);
    } else if (g_object_get_data(G_OBJECT(child), kHiddenWhileMinimized) != nullptr) {
      g_object_set_data(G_OBJECT(child), kHiddenWhileMinimized, nullptr);
      gtk_widget_show(child);
    }
  }

  static gboolean OnStateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<WindowState*>(data);
    // Only a change of the iconified bit matters, so a fullscreen change alone returns here; FALSE
    // lets other handlers see the event too.
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
    self->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    // The web content does not render while minimised; restoring shows it
    // again at the size the overlay gives it.
    gtk_container_foreach(GTK_CONTAINER(self->overlay), HideOrShowContent, self);
    return FALSE;
  }

  // Pointers are nulled first, so IsAlive, IsMinimized and every other method become no-ops, even
  // for calls made from inside the handler.
  static void OnDestroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<WindowState*>(data);
    self->window = nullptr;
    self->overlay = nullptr;
    self->loading_layer = nullptr;
    self->watermark_layer = nullptr;
    // The handler is taken out before it runs, so it runs at most once. The handler may delete the
    // wrapper, and with it this state, because nothing reads self after the call.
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

class GtkTopLevelWindow final : public TopLevelWindow {
 public:
  explicit GtkTopLevelWindow(std::unique_ptr<WindowState> state) : state_(std::move(state)) {}

  // Handlers carrying state_ are disconnected first, so OnDestroyed never runs and the destroy
  // handler is not called for a destruction the owner asked for.
  ~GtkTopLevelWindow() override {
    if (state_->window == nullptr) return;
    GtkWidget* window = state_->window;
    g_signal_handlers_disconnect_by_data(window, state_.get());
    state_->window = nullptr;
    gtk_widget_destroy(window);
  }

  void SetDestroyHandler(std::function<void()> handler) override {
    state_->destroy_handler = std::move(handler);
  }

  // Keep-above is set around present to raise the window over others, then cleared so it does not
  // stay pinned on top.
  void BringToFront() override {
    if (state_->window == nullptr) return;
    GtkWindow* window = GTK_WINDOW(state_->window);
    gtk_widget_show(state_->window);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_present(window);
    gtk_window_set_keep_above(window, FALSE);
  }

  bool IsAlive() const override { return state_->window != nullptr; }

  void SetFullscreen(bool fullscreen) override {
    if (state_->window == nullptr) return;
    if (fullscreen) {
      gtk_window_fullscreen(GTK_WINDOW(state_->window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(state_->window));
    }
  }

  void Resize(int width, int height) override {
    // Sizes below 1 are ignored: Resize(0, 600) does nothing.
    if (state_->window == nullptr || width < 1 || height < 1) return;
    gtk_window_resize(GTK_WINDOW(state_->window), width, height);
  }

  // minimized keeps its last value after destruction, hence the window check.
  bool IsMinimized() const override { return state_->window != nullptr && state_->minimized; }

  void ShowWatermark(const std::string& text) override {
    if (state_->overlay == nullptr) return;
    GtkOverlay* overlay = GTK_OVERLAY(state_->overlay);
    // The layer is made once; later calls only reorder it and change its text.
    if (state_->watermark_layer == nullptr) {
      state_->watermark_layer = NewWatermarkLayer();
      gtk_overlay_add_overlay(overlay, state_->watermark_layer);
      // Not a target of input, nor a reason for the overlay to take it.
      gtk_overlay_set_overlay_pass_through(overlay, state_->watermark_layer, TRUE);
      gtk_widget_show(state_->watermark_layer);
      // Hidden with the content while minimised, and shown with it again.
      if (state_->minimized) WindowState::HideOrShowContent(state_->watermark_layer, state_.get());
    }
    // Above the web view, which was placed in the overlay before.
    gtk_overlay_reorder_overlay(overlay, state_->watermark_layer, -1);
    SetWatermarkText(state_->watermark_layer, text);
  }

  void* NativeContainer() const override { return state_->overlay; }

 private:
  std::unique_ptr<WindowState> state_;
};

}  // namespace

// Signals get state.get() as data, and moving the unique_ptr into the wrapper keeps that address
// valid. A null from gtk_window_new yields a null result.
std::unique_ptr<TopLevelWindow> TopLevelWindow::Create(const Options& options) {
  auto state = std::make_unique<WindowState>();
  state->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (state->window == nullptr) return nullptr;
  GtkWindow* window = GTK_WINDOW(state->window);
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, options.width, options.height);
  if (!options.role.empty()) gtk_window_set_role(window, options.role.c_str());

  state->overlay = gtk_overlay_new();
  state->loading_layer = gtk_drawing_area_new();
  g_signal_connect(state->loading_layer, "draw", G_CALLBACK(PaintLoadingText), nullptr);
  // The loading layer is the overlay's main child, which sets the overlay's size; overlays added
  // later stack above it.
  gtk_container_add(GTK_CONTAINER(state->overlay), state->loading_layer);
  gtk_container_add(GTK_CONTAINER(state->window), state->overlay);

  g_signal_connect(state->window, "window-state-event", G_CALLBACK(WindowState::OnStateChanged),
                   state.get());
  g_signal_connect(state->window, "destroy", G_CALLBACK(WindowState::OnDestroyed), state.get());
  // show_all also shows the overlay and loading layer; a watermark added later is shown by
  // ShowWatermark itself.
  gtk_widget_show_all(state->window);
  return std::make_unique<GtkTopLevelWindow>(std::move(state));
}

GtkOverlay* WindowOverlay(const TopLevelWindow& window) {
  return static_cast<GtkOverlay*>(window.NativeContainer());
}

// The window is found as the overlay's top-level, so this returns null once the overlay is gone.
GtkWindow* WindowWidget(const TopLevelWindow& window) {
  GtkWidget* overlay = static_cast<GtkWidget*>(window.NativeContainer());
  if (overlay == nullptr) return nullptr;
  return GTK_WINDOW(gtk_widget_get_toplevel(overlay));
}

// Files that fail to load are skipped without an error. When none loads, the earlier default list
// stays. GTK keeps its own references to the icons, so the list's references are released
// afterwards.
void SetDefaultWindowIcons(const std::vector<std::string>& pngPaths) {
  GList* icons = nullptr;
  for (const std::string& path : pngPaths) {
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(path.c_str(), nullptr)) {
      icons = g_list_append(icons, icon);
    }
  }
  if (icons == nullptr) return;
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace tavrin::platform
