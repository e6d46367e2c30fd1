/*
 * Builds, on the first call, a fixed page for the init screen and returns that same string on
 * every call. It holds English and Arabic texts with a Reload button whose click posts
 * "btn_reload" through the WebView2 host bridge.
 */
#include "player/offline_page.h"

namespace tavrin {

const std::string& OfflinePageHtml() {
  // The script posts only when window.chrome.webview exists, so in an engine without that bridge
  // the click does nothing and raises no error.
  static const std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tavrin</title><style>"
      "html,body{height:100%;margin:0;}"
      "body{display:flex;align-items:center;justify-content:center;background:#121212;"
      "color:#f0f2f5;font-family:sans-serif;text-align:center;}"
      "p{font-size:20px;margin:0 0 16px;}"
      "button{margin-top:12px;padding:10px 28px;border:none;border-radius:8px;"
      "background:#2563eb;color:#fff;font-size:18px;font-weight:bold;cursor:pointer;}"
      "button:hover{background:#1d4ed8;}"
      "</style></head><body><div id=\"mivora-offline\">"
      "<p>Cannot reach the Mivora platform. Check your internet connection and try again.</p>"
      "<p dir=\"rtl\" lang=\"ar\">تعذر الوصول إلى منصة ميفورا. تحقق من اتصالك بالإنترنت وحاول "
      "مرة أخرى.</p>"
      "<button id=\"mivora-offline-reload\" type=\"button\">Reload - إعادة التحميل</button>"
      "</div><script>"
      "document.getElementById('mivora-offline-reload').addEventListener('click',()=>{"
      "if(window.chrome&&window.chrome.webview){window.chrome.webview.postMessage('btn_reload');}"
      "});"
      "</script></body></html>";
  return page;
}

}  // namespace tavrin
