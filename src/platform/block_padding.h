// PKCS#7 padding of a decrypted block cipher text, checked by our own code on
// every system: some providers accept bad padding, and the check must not
// tell by its timing where the padding went wrong.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavrin::platform {

inline constexpr std::size_t kCipherBlockSize = 16;

// The length of `decrypted` (whole blocks) without its padding, or nothing
// when the padding is not valid PKCS#7. The time taken depends only on the
// length of the input, never on the bytes of its last block.
std::optional<std::size_t> UnpaddedLength(std::string_view decrypted);

}  // namespace tavrin::platform
