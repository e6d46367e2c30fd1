#include "link/envelope_key.h"

#include <cstdint>
#include <tuple>

#include "common/mivora_constants.h"

namespace tavrin {

EnvelopeKey::EnvelopeKey() {
  static_assert(constants::kEnvelopeKey.size() == std::tuple_size_v<decltype(bytes_)>);
  const auto& stored = constants::kEnvelopeKey.bytes;
  // Read the mask through a volatile so the optimiser cannot fold the key
  // back into the binary.
  volatile std::uint8_t maskSource = stored[0];
  const std::uint8_t mask = maskSource;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    bytes_[i] = static_cast<char>(stored[i + 1] ^ mask ^ static_cast<std::uint8_t>(i));
  }
}

EnvelopeKey::~EnvelopeKey() {
  // Volatile stores: a dying object's memory is otherwise fair game for
  // dead-store elimination.
  volatile char* bytes = bytes_.data();
  for (std::size_t i = 0; i < bytes_.size(); ++i) bytes[i] = 0;
}

EnvelopeKey BuildEnvelopeKey() {
  return EnvelopeKey();
}

}  // namespace tavrin
