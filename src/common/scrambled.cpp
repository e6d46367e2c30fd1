/*
 * Decodes a raw stored block with the same mask-XOR-index rule as Reveal. An empty block or a
 * mask-only block gives empty text.
 */
#include "common/scrambled.h"

namespace tavrin {

std::string RevealBlock(const std::uint8_t* stored, std::size_t stored_size) {
  if (stored_size == 0) return {};
  std::string out(stored_size - 1, '\0');
  for (std::size_t i = 0; i + 1 < stored_size; ++i) {
    out[i] = static_cast<char>(stored[i + 1] ^ stored[0] ^ static_cast<std::uint8_t>(i));
  }
  return out;
}

}  // namespace tavrin
