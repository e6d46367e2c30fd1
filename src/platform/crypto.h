// Symmetric crypto and hashing for the portable code. The Linux
// implementation (crypto_openssl.cpp) uses OpenSSL 3 EVP. Each failure is
// reported as the stage at which it happened, so callers can word it.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::platform {

enum class AesStage {
  kOk,
  kOpenProvider,     // the AES-CBC implementation is not available
  kSetChainingMode,  // CBC mode rejected
  kGenerateKey,      // key length not acceptable to AES
  kSizeQuery,        // input rejected before decryption (IV length, block size)
  kDecrypt,          // decryption failed, including bad padding
};

struct AesResult {
  AesStage stage = AesStage::kOk;
  std::string data;  // plaintext or ciphertext; empty unless stage == kOk
};

// AES-CBC with PKCS#7 padding; the key length (16, 24 or 32) picks the variant.
AesResult AesCbcDecryptBytes(std::string_view cipher, std::string_view key, std::string_view iv);
AesResult AesCbcEncryptBytes(std::string_view plain, std::string_view key, std::string_view iv);

enum class HmacStage {
  kOk,
  kOpenProvider,  // HMAC-SHA256 not available
  kCreateHash,    // keyed hash could not be created
  kHashData,      // hashing failed
  kFinishHash,    // digest could not be produced
};

struct HmacResult {
  HmacStage stage = HmacStage::kOk;
  std::string digest;  // 32 bytes when stage == kOk
};

HmacResult HmacSha256Bytes(std::string_view data, std::string_view key);

// SHA-256 digest (32 raw bytes).
std::string Sha256(std::string_view data);

// Cryptographically strong random bytes; empty on failure.
std::string RandomBytes(std::size_t count);

}  // namespace tavrin::platform
