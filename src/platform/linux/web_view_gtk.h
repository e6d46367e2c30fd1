// GTK view of the web host's handles, for window code and for tests that
// drive the engine directly.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/web_view.h"

namespace tavrin::platform::WebView {

// A host's container is a GtkContainer; a GtkOverlay gets the view as an
// overlay child.
inline NativeContainer* AsNativeContainer(GtkContainer* container) {
  return reinterpret_cast<NativeContainer*>(container);
}

// The engine's view of a host made by CreateWebViewHost: null before
// Initialize succeeded, after Close, and for any other host.
WebKitWebView* WebKitViewOf(WebViewHost& host);

}  // namespace tavrin::platform::WebView
