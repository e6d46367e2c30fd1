// Base64 (standard alphabet, '=' padding) and lower-case hex.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

std::string Base64Encode(std::string_view bytes);

// Lenient on purpose: never fails. Decoding stops at the end, at the first
// '=', or at the first character outside the alphabet (so a line break ends
// it); a final group of 2 or 3 characters yields 1 or 2 bytes, a single
// leftover character nothing.
std::string Base64Decode(std::string_view text);

std::string HexLower(std::string_view bytes);

}  // namespace tavrin
