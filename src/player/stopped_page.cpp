/*
 * Builds the page shown once a page's process is gone, from four texts and a reload address. Every
 * text and the address are passed through HtmlEscape before they go into the markup, and the page
 * holds no script.
 */
#include "player/stopped_page.h"

#include "common/escaping.h"

namespace tavrin {

// The order follows StoppedPageTexts: English message, Arabic message, then the English and Arabic
// button labels.
StoppedPageTexts DefaultStoppedPageTexts() {
  return {"The lesson stopped unexpectedly. Press Reload to open it again.",
          "توقف الدرس بشكل غير متوقع. اضغط إعادة التحميل لفتحه مرة أخرى.", "Reload",
          "إعادة التحميل"};
}

// The button is a plain link whose href is reloadUri, so reloading needs no script; the texts
// block ends 48px above the centre, which keeps it clear of the centred button.
std::string StoppedPageHtml(const StoppedPageTexts& texts, const std::string& reloadUri) {
  // The button sits at the window's centre, the texts above it.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tavrin</title><style>"
         "html,body{height:100%;margin:0;}"
         "body{background:#121212;color:#f0f2f5;font-family:sans-serif;text-align:center;}"
         "#mivora-stopped-texts{position:fixed;left:0;right:0;bottom:calc(50% + 48px);"
         "padding:0 24px;}"
         "p{font-size:20px;margin:0 0 16px;}"
         "#mivora-stopped-reload{position:fixed;left:50%;top:50%;"
         "transform:translate(-50%,-50%);padding:10px 28px;border-radius:8px;"
         "background:#2563eb;color:#fff;font-size:18px;font-weight:bold;text-decoration:none;"
         "white-space:nowrap;}"
         "#mivora-stopped-reload:hover{background:#1d4ed8;}"
         "</style></head><body><div id=\"mivora-stopped-texts\">"
         "<p>" +
         HtmlEscape(texts.messageEnglish) + "</p><p dir=\"rtl\" lang=\"ar\">" +
         HtmlEscape(texts.messageArabic) +
         "</p></div>"
         "<a id=\"mivora-stopped-reload\" href=\"" +
         HtmlEscape(reloadUri) + "\">" + HtmlEscape(texts.reloadEnglish) +
         " - <span dir=\"rtl\" lang=\"ar\">" + HtmlEscape(texts.reloadArabic) +
         "</span></a></body></html>";
}

}  // namespace tavrin
