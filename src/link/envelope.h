// The encrypted envelope that carries each field of a launch link: Base64 of
// a JSON object {"iv", "value", "mac"} holding an AES-256-CBC ciphertext, its
// IV and an optional HMAC-SHA256 tag over the two Base64 texts.
//
// Failure messages are fixed texts (support tooling decodes them); a type
// error of the JSON library keeps the library's own text.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tavrin {

// 32-byte HMAC-SHA256 digest of data under key. kInternal names the failed
// step.
Result<std::string> HmacSha256(std::string_view data, std::string_view key);

// AES-CBC with PKCS#7 padding removal; the key length picks the AES variant.
// kInternal names the failed step (a wrong key or IV fails there too).
Result<std::string> AesCbcDecrypt(std::string_view cipher, std::string_view key,
                                  std::string_view iv);

// Opens one envelope with the 32-byte key and returns the plaintext bytes.
// The tag, when present and not empty, is checked before anything is
// decrypted. kInvalidInput: not an envelope; kSignature: the tag does not
// match; kInternal: a crypto step failed.
Result<std::string> DecryptEnvelope(std::string_view envelopeText, std::string_view key);

// Produces an envelope as the platform does (random IV), for tools and tests.
Result<std::string> EncryptEnvelope(std::string_view plaintext, std::string_view key);
// Same with a caller-chosen 16-byte IV, for reproducible envelopes.
Result<std::string> EncryptEnvelope(std::string_view plaintext, std::string_view key,
                                    std::string_view iv);

}  // namespace tavrin
