/*
 * Assembles the dialog's HTML page as one string. It appends fixed markup, the shared dialog texts
 * and the caller's values in display order. The code box, the copy script and the sizing script at
 * the end work together through the element id 'dc' and the page size constants.
 */
#include "diag/diagnostic_page.h"

#include "common/escaping.h"
#include "diag/diagnostic_dialog_texts.h"

namespace tavrin {

namespace {

constexpr std::string_view kStyle =
    "body{font-family:Segoe UI,Tahoma,sans-serif;background:#1a1a2e;color:#eee;"
    "margin:0;padding:20px;display:flex;flex-direction:column;align-items:center;}"
    ".icon{font-size:48px;margin-bottom:10px;}"
    "h2{color:#e94560;margin:5px 0 10px;font-size:18px;}"
    "p{text-align:center;font-size:13px;line-height:1.5;margin:5px 0;color:#ccc;}"
    ".ar{direction:rtl;font-family:Segoe UI,Tahoma,sans-serif;}"
    "textarea{width:90%;height:60px;margin:10px 0;padding:8px;font-family:Consolas,monospace;"
    "font-size:11px;background:#0f3460;color:#e94560;border:1px solid #e94560;"
    "border-radius:4px;resize:none;text-align:center;}"
    ".btn{padding:8px 24px;background:#e94560;color:#fff;border:none;border-radius:4px;"
    "font-size:13px;cursor:pointer;margin:5px;}"
    ".btn:hover{background:#c73e54;}"
    ".info{font-size:11px;color:#888;margin-top:8px;}";

}  // namespace

std::string BuildDiagnosticPage(std::string_view title, std::string_view englishMessage,
                                std::string_view arabicMessage, std::string_view code) {
  std::string page;
  // This is only a capacity hint; longer messages still fit as the string grows.
  page.reserve(4096);
  const auto add = [&page](std::string_view piece) { page += piece; };

  add("<html><head><title>");
  add(title);
  add("</title>");
  add("<style>");
  add(kStyle);
  add("</style></head><body>");
  add("<div class='icon'>&#9888;</div>");
  add("<h2>");
  add(title);
  add("</h2>");
  add("<p>");
  add(englishMessage);
  add("</p>");
  add("<p class='ar'>");
  add(arabicMessage);
  add("</p>");
  add("<p style='margin-top:15px;color:#e94560;font-size:12px;'>");
  add("&#128274; ");
  add(kDiagnosticCodeLabel);
  add("</p>");
  // The id 'dc' is what copyCode looks up, so renaming one means renaming the other; clicking
  // selects the whole code.
  add("<textarea id='dc' readonly onclick='this.select()'>");
  add(HtmlEscape(code));
  add("</textarea>");
  add("<div>");
  add("<button class='btn' onclick='copyCode()'>&#128203; ");
  add(kDiagnosticCopyButton);
  add("</button>");
  // window.close() only requests closing; the program hosting the page has to act on that request.
  add("<button class='btn' style='background:#555;' onclick='window.close()'>");
  add(kDiagnosticCloseButton);
  add("</button>");
  add("</div>");
  add("<p class='info'>");
  add(kDiagnosticCopiedNote);
  add("</p>");
  add("<p class='info'>");
  add(kDiagnosticSendNote);
  add("</p>");
  add("<p class='info ar'>");
  add(kDiagnosticArabicNote);
  add("</p>");
  add("<script>");
  add("function copyCode(){var t=document.getElementById('dc');");
  // The copy goes through the current selection, which is why the read-only textarea is selected
  // first.
  add("t.select();document.execCommand('copy');}");
  const std::string width = std::to_string(kDiagnosticPageWidth);
  const std::string height = std::to_string(kDiagnosticPageHeight);
  // The numbers come from kDiagnosticPageWidth and kDiagnosticPageHeight, so the window matches
  // the size the page is made for; on a 1920-pixel-wide screen the left edge is (1920-700)/2 =
  // 610.
  add("window.resizeTo(" + width + "," + height + ");window.moveTo(");
  add("(screen.width-" + width + ")/2,(screen.height-" + height + ")/2);");
  add("</script></body></html>");
  return page;
}

}  // namespace tavrin
