// Compile-time scrambling of fixed texts, so that they never appear verbatim
// in the binary. Stored form: one mask byte followed by N bytes; character i
// of the text is stored byte i+1 XOR mask XOR i.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin {

template <std::size_t N>
struct Scrambled {
  // bytes[0] is the mask, bytes[1..N-1] the scrambled characters.
  std::array<std::uint8_t, N> bytes{};

  static constexpr std::size_t size() { return N - 1; }

  // Decodes at run time. The mask goes through a volatile read so that the
  // optimiser cannot fold the plain text back into the binary.
  std::string Reveal() const {
    volatile std::uint8_t mask_source = bytes[0];
    const std::uint8_t mask = mask_source;
    std::string out(N - 1, '\0');
    for (std::size_t i = 0; i + 1 < N; ++i) {
      out[i] = static_cast<char>(bytes[i + 1] ^ mask ^ static_cast<std::uint8_t>(i));
    }
    return out;
  }
};

namespace detail {
// A mask derived from the text itself, so that equal prefixes of different
// constants do not scramble alike. Never zero.
template <std::size_t N>
consteval std::uint8_t MaskFor(const char (&plain)[N]) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    h = (h ^ static_cast<std::uint8_t>(plain[i])) * 16777619u;
  }
  const auto m = static_cast<std::uint8_t>((h >> 8) ^ h ^ (N * 31u));
  return m == 0 ? 0x5a : m;
}
}  // namespace detail

// Scramble("text") produces the stored form at compile time; the literal
// itself is only ever seen by the compiler.
template <std::size_t N>
consteval Scrambled<N> Scramble(const char (&plain)[N]) {
  Scrambled<N> s;
  const std::uint8_t mask = detail::MaskFor(plain);
  s.bytes[0] = mask;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    s.bytes[i + 1] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) ^ mask ^
                                               static_cast<std::uint8_t>(i));
  }
  return s;
}

// Decodes a stored block given as raw bytes (mask first), for blocks that
// arrive from elsewhere (tests, tools).
std::string RevealBlock(const std::uint8_t* stored, std::size_t stored_size);

}  // namespace tavrin
