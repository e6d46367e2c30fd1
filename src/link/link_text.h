// The text of a launch link before its envelopes are opened: percent
// decoding as links arrive from browsers, the scheme prefix and the fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Decodes %XY escapes byte-wise. XY is read like a hexadecimal stream
// extraction: leading blanks are skipped, a sign is accepted and reading
// stops at the first non-hex character; either way both characters are
// consumed. When nothing is read (no digit, or a bare "0x" prefix) the '%'
// is kept and decoding goes on after it. '+' stays '+'. Invalid UTF-8 in the
// result becomes U+FFFD.
std::string PercentDecode(std::string_view link);

// Splits like a line reader with `delimiter` as line end: empty fields
// between delimiters count, a delimiter at the end adds no empty field, and
// an empty text has no field.
std::vector<std::string> SplitOn(std::string_view text, char delimiter);

// Percent-decodes the link, turns blanks back into '+', drops everything up
// to and including the first "<schemeName>:" (any letter case), then strips
// '/' and '\' from both ends.
std::string PrepareLinkText(std::string_view link, std::string_view schemeName);

}  // namespace tavrin
