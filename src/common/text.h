// Small text helpers shared by every subsystem. Texts are UTF-8 std::string;
// lower-casing is ASCII-only, as the C locale does it.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

std::string AsciiLower(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool Contains(std::string_view text, std::string_view needle);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Removes every trailing '/' and '\'.
std::string StripTrailingSlashes(std::string_view text);

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The text with every byte that starts no well-formed sequence replaced by
// U+FFFD; well-formed sequences stay as they are.
std::string ReplaceInvalidUtf8(std::string_view text);

// UTF-8 to UTF-16 code units. Invalid sequences become U+FFFD, like the
// system's conversion.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace tavrin
