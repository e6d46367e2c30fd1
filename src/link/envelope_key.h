// The 32-byte key of the link's envelopes, built from its scrambled block.
#pragma once

#include <array>
#include <string_view>

namespace tavrin {

// The bytes are wiped when the holder goes away, whichever way the caller
// leaves.
class EnvelopeKey {
 public:
  ~EnvelopeKey();
  EnvelopeKey(const EnvelopeKey&) = delete;
  EnvelopeKey& operator=(const EnvelopeKey&) = delete;

  std::string_view Bytes() const { return {bytes_.data(), bytes_.size()}; }

 private:
  friend EnvelopeKey BuildEnvelopeKey();
  EnvelopeKey();

  std::array<char, 32> bytes_;
};

EnvelopeKey BuildEnvelopeKey();

}  // namespace tavrin
