// A layer of a window's GtkOverlay that draws the learner's watermark over
// the layers below it and takes no input.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tavrin::platform {

// A new layer (floating reference) drawing nothing yet. Added as an overlay
// child, it covers the overlay; its input region is empty, so pointer events
// go to the children under it.
GtkWidget* NewWatermarkLayer();

// What the layer draws; an empty text draws nothing.
void SetWatermarkText(GtkWidget* layer, const std::string& text);

}  // namespace tavrin::platform
