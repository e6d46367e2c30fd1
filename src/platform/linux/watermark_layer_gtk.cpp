#include "platform/linux/gtk/watermark_layer_gtk.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string>

#include "platform/linux/gobject_ptr.h"

namespace tavrin::platform {

namespace {

constexpr char kTextKey[] = "tavrin-watermark-text";

// The look of the pages' watermark, so a printout and the screen agree.
constexpr double kOpacity = 0.15;
constexpr double kTurnDegrees = -30.0;
constexpr double kFontShareOfWidth = 0.03;
// Arial, else the system's sans-serif, as a page's "Arial,sans-serif" takes
// it. Named alone: in one list fontconfig ranks the sans-serif default above
// Arial's metric-compatible stand-ins, which the engine takes for Arial.
constexpr char kFontFamily[] = "Arial";

gboolean PaintWatermark(GtkWidget* widget, cairo_t* cr, gpointer) {
  const auto* text = static_cast<const std::string*>(g_object_get_data(G_OBJECT(widget), kTextKey));
  if (text == nullptr || text->empty()) return FALSE;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  if (width < 1 || height < 1) return FALSE;

  // Turned about the window's centre; the layout is made for the turned
  // context so its glyphs are hinted as they are drawn.
  cairo_translate(cr, width / 2.0, height / 2.0);
  cairo_rotate(cr, kTurnDegrees * G_PI / 180.0);
  const GObjectPtr<PangoLayout> owned(pango_cairo_create_layout(cr));
  PangoLayout* layout = owned.get();
  // Left-to-right paragraphs whatever the first letter, as the page lays
  // out an Arabic name inside a Latin text.
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_set_text(layout, text->c_str(), -1);
  PangoFontDescription* font = pango_font_description_from_string(kFontFamily);
  pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_font_description_set_absolute_size(font, width * kFontShareOfWidth * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

  PangoRectangle box;
  pango_layout_get_pixel_extents(layout, nullptr, &box);
  cairo_translate(cr, -(box.x + box.width / 2.0), -(box.y + box.height / 2.0));
  pango_cairo_update_layout(cr, layout);
  // Drawn opaque, then laid on at the opacity as a whole, as the page's
  // opacity does: overlapping glyphs do not darken.
  cairo_push_group(cr);
  cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
  pango_cairo_show_layout(cr, layout);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, kOpacity);
  return FALSE;
}

void PassAllInput(GtkWidget* widget, gpointer) {
  cairo_region_t* none = cairo_region_create();
  gtk_widget_input_shape_combine_region(widget, none);
  cairo_region_destroy(none);
}

void DeleteText(gpointer text) {
  delete static_cast<std::string*>(text);
}

}  // namespace

GtkWidget* NewWatermarkLayer() {
  GtkWidget* layer = gtk_drawing_area_new();
  gtk_widget_set_can_focus(layer, FALSE);
  gtk_widget_set_halign(layer, GTK_ALIGN_FILL);
  gtk_widget_set_valign(layer, GTK_ALIGN_FILL);
  // Its own window would catch the pointer even with no event selected: an
  // empty input region lets every event through to the web view below.
  g_signal_connect(layer, "realize", G_CALLBACK(PassAllInput), nullptr);
  g_signal_connect(layer, "draw", G_CALLBACK(PaintWatermark), nullptr);
  return layer;
}

void SetWatermarkText(GtkWidget* layer, const std::string& text) {
  g_object_set_data_full(G_OBJECT(layer), kTextKey, new std::string(text), DeleteText);
  gtk_widget_queue_draw(layer);
}

}  // namespace tavrin::platform
