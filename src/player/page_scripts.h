// The scripts added to every document of the two windows; those shown over
// the whole window (loader, toolbar, watermark, print button) act in the top
// document only. The fixed ones are built in from scripts/*.js; the watermark
// and the direct-page wrapper are assembled around a text.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// Marker tokens in the script files, replaced at run time.
inline constexpr std::string_view kWatermarkTextMarker = "__MIVORA_WATERMARK_TEXT__";
inline constexpr std::string_view kDirectPageScriptMarker = "__MIVORA_DIRECT_PAGE_SCRIPT__";

// Player: loading overlay.
std::string_view LoaderScript();
// Player and init window: printing goes through the program.
std::string_view PrintRedirectScript();
// Init window: floating navigation toolbar.
std::string_view NavToolbarScript();
// PDF content: the watermark; the text is escaped into a string literal.
std::string WatermarkScript(std::string_view watermarkText);
// PDF content: the floating print button.
std::string_view PrintButtonScript();
// "url_direct" content: runs the platform's script once the DOM is ready.
std::string DirectPageScriptWrapper(std::string_view script);

}  // namespace tavrin
