// GTK view of the web host's opaque handles, for window and print code.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/web_view.h"

namespace tavrin::WebView {

inline NativeContainer* AsNativeContainer(GtkContainer* container) {
  return reinterpret_cast<NativeContainer*>(container);
}

inline WebKitWebView* AsWebKitWebView(NativeWebView* view) {
  return reinterpret_cast<WebKitWebView*>(view);
}

}  // namespace tavrin::WebView
