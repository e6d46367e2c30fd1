// Printing the page shown in a web host. The print flow fills this in; until
// then a print request does nothing.
#include "platform/web_view.h"

namespace tavrin::WebView {

void WebViewHost::PrintPage() {}

}  // namespace tavrin::WebView
