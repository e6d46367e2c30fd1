/*
 * Builds a fixed-size GTK progress window with a title label, a status label and a pulsing bar,
 * but only when a graphical session exists. Without one, the setters do nothing and Pump only
 * sleeps. Widgets holds everything the window owns: the window, the status label, the bar, the
 * pulse timer id and a style provider added to the whole screen. Close releases all of it in order
 * and can be called more than once, and the destructor calls it. Nothing here runs a GTK main
 * loop, so the caller must call Pump for the window to draw and the bar to move.
 */
#include <gtk/gtk.h>

#include <thread>

#include "platform/display.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/progress_window.h"

namespace tavrin::platform {

namespace {

// The window's fixed size in pixels. It is used both as the default size and as the size request,
// and resizing is switched off.
constexpr int kWidth = 440;
constexpr int kHeight = 200;
// Together with the pulse step of 0.03 set on the bar, each tick moves the bar 3% of its travel,
// about 33 ticks a second.
constexpr guint kPulseIntervalMs = 30;

// DejaVu Sans is on every Debian desktop and carries the Arabic letters.
constexpr const char* kStyle = R"css(
#tavrin-updater { background: rgb(26,26,46); background-image: none; }
#updater-title { color: rgb(233,69,96); font: bold 11pt "DejaVu Sans", sans-serif; }
#updater-status { color: rgb(255,255,255); font: 9pt "DejaVu Sans", sans-serif; }
#updater-status.error { color: rgb(255,100,100); }
#updater-progress trough { min-height: 20px; }
#updater-progress progress { min-height: 20px; }
)css";

// Labels are placed at x = 20 in the 440-pixel window, so a 400-pixel label leaves 20 pixels on
// each side.
constexpr int kLabelWidth = 400;

// Shows `text` wrapped at the label's width. The label itself does not wrap:
// a wrapping label would ask its fixed-position parent for the height it
// needs at its narrowest, and grow the window.
void SetWrappedText(GtkWidget* label, const std::string& text) {
  // The layout comes from the label, so it measures with the label's CSS font. Its byte offsets
  // point into the same text that is passed here.
  const GObjectPtr<PangoLayout> owned(gtk_widget_create_pango_layout(label, text.c_str()));
  PangoLayout* layout = owned.get();
  pango_layout_set_width(layout, kLabelWidth * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  std::string wrapped;
  // Each layout line is a byte run of `text`, given by start_index and length, and is copied out.
  // Trailing spaces and newlines are cut and the lines are joined with '\n'. For example,
  // "Downloading the update" wrapped after "the " becomes "Downloading the\nupdate".
  for (GSList* line = pango_layout_get_lines_readonly(layout); line != nullptr; line = line->next) {
    const auto* piece = static_cast<PangoLayoutLine*>(line->data);
    std::string part = text.substr(static_cast<std::size_t>(piece->start_index),
                                   static_cast<std::size_t>(piece->length));
    while (!part.empty() && (part.back() == ' ' || part.back() == '\n')) part.pop_back();
    if (!wrapped.empty()) wrapped += '\n';
    wrapped += part;
  }
  gtk_label_set_text(GTK_LABEL(label), wrapped.c_str());
}

// Gives the label a fixed request of kLabelWidth by `height`, centres its text both ways and
// places it at (x, y) in the fixed container.
GtkWidget* PlacedLabel(GtkFixed* fixed, const char* name, int x, int y, int height) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_widget_set_name(label, name);
  gtk_widget_set_size_request(label, kLabelWidth, height);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_xalign(GTK_LABEL(label), 0.5f);
  gtk_label_set_yalign(GTK_LABEL(label), 0.5f);
  gtk_fixed_put(fixed, label, x, y);
  return label;
}

// Keeps firing every kPulseIntervalMs until HideProgressBar removes the source.
gboolean Pulse(gpointer bar) {
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
  return G_SOURCE_CONTINUE;
}

// One-shot timer that sets the flag Pump waits on.
gboolean MarkDone(gpointer done) {
  *static_cast<bool*>(done) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

// A null window, status or bar means there is no window, either because there is no graphical
// session or because Close has run. A pulse of 0 means no timer is running.
struct ProgressWindow::Widgets {
  GtkWidget* window = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* bar = nullptr;
  guint pulse = 0;
  GObjectPtr<GtkCssProvider> style;
};

ProgressWindow::ProgressWindow(const std::string& title, const std::string& status)
    : widgets_(std::make_unique<Widgets>()) {
  // Every member stays null here, which switches the other methods to their no-window paths.
  if (!HasGraphicalSession()) return;
  Widgets& w = *widgets_;
  // The provider applies screen-wide at application priority, so it must be removed again in
  // Close.
  w.style.reset(gtk_css_provider_new());
  gtk_css_provider_load_from_data(w.style.get(), kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                            GTK_STYLE_PROVIDER(w.style.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(w.window);
  gtk_widget_set_name(w.window, "tavrin-updater");
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, kWidth, kHeight);
  gtk_widget_set_size_request(w.window, kWidth, kHeight);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  // The update cannot be abandoned halfway: it always ends by starting a
  // player, so the window has no close button and ignores a close request.
  gtk_window_set_deletable(window, FALSE);
  // gtk_true returns TRUE, which stops the delete-event and keeps the default handler from
  // destroying the window.
  g_signal_connect(w.window, "delete-event", G_CALLBACK(gtk_true), nullptr);

  GtkFixed* fixed = GTK_FIXED(gtk_fixed_new());
  GtkWidget* heading = PlacedLabel(fixed, "updater-title", 20, 15, 25);
  w.status = PlacedLabel(fixed, "updater-status", 20, 45, 42);
  w.bar = gtk_progress_bar_new();
  gtk_widget_set_name(w.bar, "updater-progress");
  gtk_widget_set_size_request(w.bar, 380, 20);
  gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(w.bar), 0.03);
  gtk_fixed_put(fixed, w.bar, 25, 100);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(fixed));
  // In the window, the labels have their fonts.
  SetWrappedText(heading, title);
  SetWrappedText(w.status, status);
  // The timer id is kept so that HideProgressBar and Close can remove it.
  w.pulse = g_timeout_add(kPulseIntervalMs, Pulse, w.bar);

  gtk_widget_show_all(w.window);
  gtk_window_present(window);
  // Handles the events already queued, so the window is mapped and drawn before the constructor
  // returns.
  Pump(std::chrono::milliseconds(0));
}

ProgressWindow::~ProgressWindow() {
  Close();
}

void ProgressWindow::SetStatus(const std::string& text) {
  if (widgets_->status != nullptr) SetWrappedText(widgets_->status, text);
}

void ProgressWindow::MarkStatusAsError() {
  if (widgets_->status != nullptr) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widgets_->status), "error");
  }
}

void ProgressWindow::HideProgressBar() {
  Widgets& w = *widgets_;
  // The source is removed before the bar is hidden or destroyed, so Pulse never touches a dead
  // bar.
  if (w.pulse != 0) g_source_remove(w.pulse);
  w.pulse = 0;
  if (w.bar != nullptr) gtk_widget_hide(w.bar);
}

void ProgressWindow::Pump(std::chrono::milliseconds duration) {
  if (widgets_->window == nullptr) {
    std::this_thread::sleep_for(duration);
    return;
  }
  // Whatever is already queued is handled even for a zero duration.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  // A zero or negative duration returns after the queued events only.
  if (duration.count() <= 0) return;
  bool done = false;
  // The flag lives on this stack frame. The blocking iterations run until MarkDone fires, so
  // Pump(500ms) returns after about 500 ms and handles every event in between.
  g_timeout_add(static_cast<guint>(duration.count()), MarkDone, &done);
  while (!done) gtk_main_iteration_do(TRUE);
}

void ProgressWindow::Close() {
  Widgets& w = *widgets_;
  if (w.window == nullptr) return;
  // Stops the pulse timer first. Clearing the pointers afterwards makes a second Close, and later
  // setters, return early. The last loop lets the destruction reach the screen.
  HideProgressBar();
  gtk_widget_destroy(w.window);
  w.window = nullptr;
  w.status = nullptr;
  w.bar = nullptr;
  gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(),
                                               GTK_STYLE_PROVIDER(w.style.get()));
  w.style.reset();
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace tavrin::platform
