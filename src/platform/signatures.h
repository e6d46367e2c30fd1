// Ed25519 signatures of the update bundles (OpenSSL on Linux).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavrin::platform {

// Ed25519 detached signatures over raw keys: a 32-byte public key and the
// 32-byte private seed.
inline constexpr std::size_t kEd25519KeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

// True only for a 64-byte signature of `message` made with the private half
// of `publicKey`.
bool Ed25519Verify(std::string_view message, std::string_view signature,
                   std::string_view publicKey);

// The 64-byte signature of `message`.
Result<std::string> Ed25519Sign(std::string_view message, std::string_view privateKey);

// The public half of a private seed.
Result<std::string> Ed25519PublicKeyOf(std::string_view privateKey);

// Raw keys from PEM files: a PKCS #8 private key, a SubjectPublicKeyInfo
// public key.
Result<std::string> Ed25519PrivateKeyFromPem(std::string_view pem);
Result<std::string> Ed25519PublicKeyFromPem(std::string_view pem);

}  // namespace tavrin::platform
