// What the engine's TLS module and the program say to each other: the
// module asks, for each chain the system verified, whether its public keys
// meet the pins of the host it was made for, and the program answers. One
// line each way over a Unix socket; the module refuses the chain unless the
// answer is the passing one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::platform::engine_tls {

// Environment of the engine's processes: the socket the module asks on, the
// GIO TLS backend the module registers.
inline constexpr char kSocketVariable[] = "TAVRIN_TLS_PINS_SOCKET";
inline constexpr char kBackendName[] = "tavrin-pins";

// The answers, without their line end.
inline constexpr std::string_view kPasses = "pass";
inline constexpr std::string_view kRefused = "refuse";

// Longest question line the program reads, line end included.
inline constexpr std::size_t kMaxLineBytes = 8192;

struct ChainQuestion {
  std::string host;
  std::uint16_t port = 0;
  std::vector<std::string> pins;  // Base64 SHA-256 of each certificate's key, leaf first

  bool operator==(const ChainQuestion&) const = default;
};

// "<host> <port> <pin>...\n"; nothing when a part would not read back as
// itself (an empty host, a blank or control byte in it, a bad pin).
std::optional<std::string> FormatQuestion(const ChainQuestion& question);

// A line as FormatQuestion writes it, with or without its line end.
std::optional<ChainQuestion> ParseQuestion(std::string_view line);

}  // namespace tavrin::platform::engine_tls
