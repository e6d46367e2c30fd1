// Escapers for platform text that ends up inside a generated page, a script
// literal or a query parameter. All work on UTF-8 bytes: the characters they
// replace are ASCII, and ASCII bytes never occur inside a multi-byte sequence.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// For text placed in HTML content or a quoted attribute: replaces " & ' < >.
std::string HtmlEscape(std::string_view text);

// For text placed inside a single-quoted JavaScript string literal: escapes
// line feed, carriage return, both quotes and backslash, and writes < and >
// as \x3C and \x3E so the text can never close a script element.
std::string JsEscape(std::string_view text);

// Keeps ASCII letters, digits and - . _ ~; every other byte becomes %xx with
// lower-case hex digits.
std::string PercentEncode(std::string_view text);

}  // namespace tavrin
