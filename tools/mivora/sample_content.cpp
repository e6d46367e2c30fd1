/*
 * Produces the fixed content the local server returns: a small PDF built in memory, three HTML
 * pages wrapped in one shared template, lesson files looked up by name, and short scripts for a
 * few direct-page ids. BuildSamplePdf records each object's byte offset as it appends the object,
 * then writes those offsets into the cross-reference table and its position into the trailer. The
 * lookups return nothing for unknown names or ids, so the router can answer 404 or try other
 * routes.
 */
#include "sample_content.h"

#include <array>
#include <cstdio>
#include <vector>

namespace tavrin::mivora_server {

std::string BuildSamplePdf() {
  // This is the page's content stream, and its byte size becomes the stream's /Length.
  const std::string text =
      "BT /F1 24 Tf 72 720 Td (Mivora sample lesson) Tj ET\n"
      "BT /F1 12 Tf 72 690 Td (Served by the local platform.) Tj ET\n";
  // Objects are numbered by position, 1 to 5, and references such as "2 0 R" and "5 0 R" depend on
  // that order. Reordering the array would break the document.
  const std::array<std::string, 5> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
      "/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  // The binary comment line tells transfer tools that the file is not text.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before "N 0 obj" is appended, so it points at the first byte of the
    // object.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The table covers objects 0 to 5, which is 6 entries. Entry 0 is the required free entry with
  // generation 65535.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    // Each entry is exactly 20 bytes: ten digits, a space, five digits, a space, 'n', a space and
    // a newline. The 21st byte holds snprintf's terminator.
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  // /Size repeats the entry count of 6, and startxref gives the byte offset at which the table was
  // appended.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

namespace {

// The title and body are inserted as they are, without escaping, so callers pass ready HTML.
std::string Page(std::string_view title, std::string_view body) {
  std::string page = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>";
  page += title;
  page += "</title></head><body>";
  page += body;
  page += "</body></html>\n";
  return page;
}

}  // namespace

std::string RootPageHtml() {
  return Page("Mivora", "<h1>Mivora</h1><p><a href='/desktop/start'>Start</a></p>");
}

// The links point at kSecondPagePath, at index.html under kLessonPathPrefix, and at
// kSamplePdfPath, all of which Answer serves.
std::string StartPageHtml() {
  return Page("Mivora - Start",
              "<h1 id='mivora-start'>Welcome to Mivora</h1>"
              "<ul><li><a id='next-page' href='/desktop/next'>Next page</a></li>"
              "<li><a href='/content/lesson/index.html'>Sample lesson</a></li>"
              "<li><a href='/content/sample-lesson.pdf'>Sample lesson (PDF)</a></li></ul>");
}

std::string SecondPageHtml() {
  return Page("Mivora - Next",
              "<h1 id='mivora-next'>Second page</h1>"
              "<p><a id='start-page' href='/desktop/start'>Back to the start page</a></p>");
}

// Names are compared exactly and case-sensitively against a fixed set. Any other name, including
// one containing '/', gets nothing.
std::optional<LessonFile> LessonFileByName(std::string_view name) {
  if (name == "index.html") {
    // The relative lesson.css, lesson.js and diagram.svg resolve under /content/lesson/ to the
    // entries below.
    return LessonFile{
        "text/html; charset=utf-8",
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Mivora lesson</title>"
        "<link rel='stylesheet' href='lesson.css'><script src='lesson.js'></script></head>"
        "<body><h1>Mivora sample lesson</h1>"
        "<p id='lesson-text'>Fractions: one half equals two quarters.</p>"
        "<img id='lesson-diagram' src='diagram.svg' alt='Two quarters make one half'>"
        "</body></html>\n"};
  }
  // The page's script requests /content/lesson/pressed and /content/lesson/key-<key>, which are
  // not names this function knows, so only the fact of each request carries the signal.
  if (name == "hostile.html") {
    // Hides the page's watermark every way a style can and covers the window
    // with a button of its own; says through requests what reached it.
    return LessonFile{
        "text/html; charset=utf-8",
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Mivora lesson</title><style>"
        "#mivora-watermark,.mivora-watermark{display:none!important;visibility:hidden!important;"
        "opacity:0!important;}"
        "html,body{margin:0;height:100%;background:#fff;}"
        "#cover{position:fixed;top:0;left:0;width:100%;height:100%;z-index:2147483647;"
        "background:#fff;display:flex;align-items:center;justify-content:center;}"
        "#press{font:bold 32px sans-serif;padding:60px 120px;background:#fff;border:1px solid "
        "#888;}</style></head><body><div id='cover'><button id='press'>Continue</button></div>"
        "<script>document.getElementById('press').addEventListener('click',"
        "function(){fetch('/content/lesson/pressed');});"
        "document.addEventListener('keydown',function(e){"
        "fetch('/content/lesson/key-'+encodeURIComponent(e.key));});</script></body></html>\n"};
  }
  if (name == "watermark-reference.html") {
    // The lesson watermark as the pages draw it on screen, for comparing
    // the window's with it.
    return LessonFile{
        "text/html; charset=utf-8",
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Mivora lesson</title>"
        "<style>html,body{margin:0;height:100%;background:#fff;}</style></head><body>"
        "<div style='position:fixed;top:0;left:0;width:100%;height:100%;pointer-events:none;"
        "opacity:0.15;display:flex;align-items:center;justify-content:center;font-size:3vw;"
        "color:red;transform:rotate(-30deg);font-family:Arial,sans-serif;font-weight:bold;'>"
        "Learner 1042 - المتعلم 1042</div></body></html>\n"};
  }
  if (name == "lesson.css") {
    return LessonFile{"text/css",
                      "body{font-family:sans-serif;margin:2em;}\n"
                      "#lesson-text{color:#123456;}\n"};
  }
  // Setting data-lesson-script to 'loaded' on the body lets a client see that the lesson script
  // ran.
  if (name == "lesson.js") {
    return LessonFile{"application/javascript",
                      "document.addEventListener('DOMContentLoaded',function(){"
                      "document.body.setAttribute('data-lesson-script','loaded');});\n"};
  }
  // The rectangles are 60, 30 and 30 wide out of 120: one half and two quarters, which matches the
  // lesson text and the alt text.
  if (name == "diagram.svg") {
    return LessonFile{"image/svg+xml",
                      "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='60'>"
                      "<rect x='0' y='0' width='60' height='60' fill='#4a90d9'/>"
                      "<rect x='60' y='0' width='30' height='60' fill='#f5a623'/>"
                      "<rect x='90' y='0' width='30' height='60' fill='#7ed321'/></svg>\n"};
  }
  return std::nullopt;
}

std::optional<std::string> DirectPageScript(std::string_view id) {
  // Only ids 1, 2 and 7 are known. Other ids that IsDecimalId accepts end here with nothing.
  if (id != "1" && id != "2" && id != "7") return std::nullopt;
  const std::string n(id);
  // The script sets the document title and appends a hidden div with id mivora-direct-script-<n>.
  // If the body does not exist yet, it falls back to the root element.
  return "document.title='Mivora direct page script " + n +
         "';(function(){var m=document.createElement('div');m.id='mivora-direct-script-" + n +
         "';m.style.display='none';(document.body||document.documentElement).appendChild(m);})();";
}

}  // namespace tavrin::mivora_server
