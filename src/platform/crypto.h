// Symmetric crypto, hashing and signatures for the portable code. AES and
// HMAC failures are the stage at which they happened, so callers can word
// them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavrin::platform {

enum class AesStage {
  kOpenProvider,     // the AES-CBC implementation is not available
  kSetChainingMode,  // CBC mode rejected
  kGenerateKey,      // key length not acceptable to AES
  kSizeQuery,        // input rejected before decryption (IV length, block size)
  kDecrypt,          // decryption failed, including bad padding
};

// AES-CBC with PKCS#7 padding; the key length (16, 24 or 32) picks the variant.
// The plaintext or ciphertext.
Result<std::string, AesStage> AesCbcDecryptBytes(std::string_view cipher, std::string_view key,
                                                 std::string_view iv);
Result<std::string, AesStage> AesCbcEncryptBytes(std::string_view plain, std::string_view key,
                                                 std::string_view iv);

enum class HmacStage {
  kOpenProvider,  // HMAC-SHA256 not available
  kCreateHash,    // keyed hash could not be created
  kHashData,      // hashing failed
  kFinishHash,    // digest could not be produced
};

// The 32-byte digest.
Result<std::string, HmacStage> HmacSha256Bytes(std::string_view data, std::string_view key);

// SHA-256 digest (32 raw bytes).
std::string Sha256(std::string_view data);

// A pin: standard Base64 of SHA-256 over a DER SubjectPublicKeyInfo. Empty
// when hashing fails.
std::string PinOfPublicKeyInfo(std::string_view publicKeyInfoDer);

// The pin of a DER certificate's key. Empty when the certificate cannot be
// read.
std::string SpkiPinOfCertificate(std::string_view certificateDer);

// Cryptographically strong random bytes; empty on failure.
std::string RandomBytes(std::size_t count);

// Overwrites a secret's bytes in a way the optimiser keeps.
void WipeSecret(std::string& secret);

// SHA-256 digest (32 raw bytes) of a regular file's content, read in pieces.
// A symbolic link is not followed.
Result<std::string> Sha256OfFile(const std::string& path);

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
