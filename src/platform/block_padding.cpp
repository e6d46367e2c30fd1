#include "platform/block_padding.h"

#include <cstdint>

namespace tavrin::platform {

namespace {

// 1 when a < b, else 0, for values below 2^31, without a branch.
std::uint32_t LessThan(std::uint32_t a, std::uint32_t b) {
  return (a - b) >> 31;
}

// 1 when x is not 0, else 0, without a branch.
std::uint32_t NotZero(std::uint32_t x) {
  return (x | (0u - x)) >> 31;
}

}  // namespace

std::optional<std::size_t> UnpaddedLength(std::string_view decrypted) {
  const std::size_t size = decrypted.size();
  if (size == 0 || size % kCipherBlockSize != 0) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(decrypted.data());
  const std::uint32_t pad = bytes[size - 1];
  // The pad count is 1 to 16, and every byte it covers holds it.
  std::uint32_t bad = LessThan(pad, 1) | LessThan(kCipherBlockSize, pad);
  for (std::uint32_t i = 0; i < kCipherBlockSize; ++i) {
    const std::uint32_t covered = LessThan(i, pad);
    bad |= covered & NotZero(bytes[size - 1 - i] ^ pad);
  }
  if (bad != 0) return std::nullopt;
  return size - pad;
}

}  // namespace tavrin::platform
