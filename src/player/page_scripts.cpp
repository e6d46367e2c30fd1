#include "player/page_scripts.h"

#include <cstdlib>

#include "common/escaping.h"

// Compiled in from scripts/*.js (see CMakeLists.txt).
extern const char kLoaderScriptText[];
extern const char kPrintRedirectScriptText[];
extern const char kNavToolbarScriptText[];
extern const char kWatermarkScriptText[];
extern const char kPrintButtonScriptText[];
extern const char kDirectPageWrapperText[];

namespace tavrin {

namespace {

// A script file split at its marker token; the text goes between the halves,
// so nothing in the text is ever taken for the marker.
struct Template {
  std::string_view head;
  std::string_view tail;

  std::string Fill(std::string_view text) const {
    std::string out;
    out.reserve(head.size() + text.size() + tail.size());
    out += head;
    out += text;
    out += tail;
    return out;
  }
};

Template SplitAtMarker(std::string_view file, std::string_view marker) {
  const std::size_t at = file.find(marker);
  // The files are part of the build; a missing marker is a build mistake.
  if (at == std::string_view::npos) std::abort();
  return {file.substr(0, at), file.substr(at + marker.size())};
}

std::string_view TrimLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view LoaderScript() {
  return kLoaderScriptText;
}
std::string_view PrintRedirectScript() {
  return kPrintRedirectScriptText;
}
std::string_view NavToolbarScript() {
  return kNavToolbarScriptText;
}
std::string_view PrintButtonScript() {
  return kPrintButtonScriptText;
}

std::string WatermarkScript(std::string_view watermarkText) {
  static const Template script = SplitAtMarker(kWatermarkScriptText, kWatermarkTextMarker);
  return script.Fill(JsEscape(watermarkText));
}

std::string DirectPageScriptWrapper(std::string_view script) {
  // The wrapper is one line; the file's line end is not part of it.
  static const Template wrapper =
      SplitAtMarker(TrimLineEnd(kDirectPageWrapperText), kDirectPageScriptMarker);
  return wrapper.Fill(script);
}

}  // namespace tavrin
