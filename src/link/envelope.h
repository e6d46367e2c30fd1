// The encrypted envelope that carries each field of a launch link: Base64 of
// a JSON object {"iv", "value", "mac"} holding an AES-256-CBC ciphertext, its
// IV and an optional HMAC-SHA256 tag over the two Base64 texts.
//
// Failures are raised as std::runtime_error with fixed texts (support tooling
// decodes them); type errors of the JSON library pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// 32-byte HMAC-SHA256 digest of data under key.
std::string HmacSha256(std::string_view data, std::string_view key);

// AES-CBC with PKCS#7 padding removal; the key length picks the AES variant.
std::string AesCbcDecrypt(std::string_view cipher, std::string_view key, std::string_view iv);

// Opens one envelope with the 32-byte key and returns the plaintext bytes.
// The tag, when present and not empty, is checked before anything is
// decrypted.
std::string DecryptEnvelope(std::string_view envelopeText, std::string_view key);

// Produces an envelope as the platform does (random IV), for tools and tests.
std::string EncryptEnvelope(std::string_view plaintext, std::string_view key);
// Same with a caller-chosen 16-byte IV, for reproducible envelopes.
std::string EncryptEnvelope(std::string_view plaintext, std::string_view key, std::string_view iv);

}  // namespace tavrin
