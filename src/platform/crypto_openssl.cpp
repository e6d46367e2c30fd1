/*
 * Implements the AES-CBC, HMAC-SHA256, SHA-256 and random-byte functions of platform/crypto.h over
 * OpenSSL's EVP interfaces. Each OpenSSL object sits in a unique_ptr whose deleter calls the
 * matching free function, so every early return releases what was fetched or created. Encryption
 * and decryption share one routine that runs fetch, size checks, context setup and the
 * update/final pair, recording the stage that failed; HMAC follows the same pattern with its own
 * stages.
 */
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

#include "platform/crypto.h"

namespace tavrin::platform {

namespace {

// Deleters for the unique_ptr aliases below; each forwards to the OpenSSL free call for its type.
struct CipherFree {
  void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MacFree {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};
struct MacCtxFree {
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using MacPtr = std::unique_ptr<EVP_MAC, MacFree>;
using MacCtxPtr = std::unique_ptr<EVP_MAC_CTX, MacCtxFree>;

// The key length alone picks AES-128, -192 or -256; any other length gives null.
const char* CipherNameForKey(std::size_t key_size) {
  switch (key_size) {
    case 16:
      return "AES-128-CBC";
    case 24:
      return "AES-192-CBC";
    case 32:
      return "AES-256-CBC";
    default:
      return nullptr;
  }
}

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

constexpr std::size_t kBlock = 16;

// The result carries either the data or the stage that failed. Checks run in the order provider,
// key length, IV and block alignment, context, then cipher, so a missing provider is reported even
// for a bad key.
AesResult RunCbc(bool encrypt, std::string_view input, std::string_view key, std::string_view iv) {
  AesResult result;
  // Without a key of an AES size there is no cipher to fetch; report it as the
  // key stage, as a provider would reject the key.
  const char* name = CipherNameForKey(key.size());
  CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name ? name : "AES-256-CBC", nullptr));
  if (!cipher) {
    result.stage = AesStage::kOpenProvider;
    return result;
  }
  if (name == nullptr) {
    result.stage = AesStage::kGenerateKey;
    return result;
  }
  if (iv.size() != kBlock || (!encrypt && input.size() % kBlock != 0)) {
    result.stage = AesStage::kSizeQuery;
    return result;
  }
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher.get(), Bytes(key), Bytes(iv), encrypt ? 1 : 0,
                                 nullptr) != 1) {
    result.stage = AesStage::kSetChainingMode;
    return result;
  }
  // Room for one extra block: PKCS#7 padding on encryption adds 1 to 16 bytes, e.g. 32 bytes of
  // plaintext give 48 of ciphertext; the string is trimmed to written plus final_written
  // afterwards.
  std::string out(input.size() + kBlock, '\0');
  int written = 0;
  int final_written = 0;
  auto* out_bytes = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), out_bytes, &written, Bytes(input),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out_bytes + written, &final_written) != 1) {
    result.stage = AesStage::kDecrypt;
    return result;
  }
  out.resize(static_cast<std::size_t>(written + final_written));
  result.data = std::move(out);
  return result;
}

}  // namespace

AesResult AesCbcDecryptBytes(std::string_view cipher, std::string_view key, std::string_view iv) {
  return RunCbc(false, cipher, key, iv);
}

AesResult AesCbcEncryptBytes(std::string_view plain, std::string_view key, std::string_view iv) {
  return RunCbc(true, plain, key, iv);
}

HmacResult HmacSha256Bytes(std::string_view data, std::string_view key) {
  HmacResult result;
  MacPtr mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) {
    result.stage = HmacStage::kOpenProvider;
    return result;
  }
  MacCtxPtr ctx(EVP_MAC_CTX_new(mac.get()));
  // A writable array because the parameter constructor takes a non-const char pointer; the length
  // 0 lets OpenSSL take the string's own length.
  char digest_name[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string("digest", digest_name, 0),
      OSSL_PARAM_construct_end(),
  };
  if (!ctx || EVP_MAC_init(ctx.get(), Bytes(key), key.size(), params) != 1) {
    result.stage = HmacStage::kCreateHash;
    return result;
  }
  if (EVP_MAC_update(ctx.get(), Bytes(data), data.size()) != 1) {
    result.stage = HmacStage::kHashData;
    return result;
  }
  // Sized for the largest digest OpenSSL can produce, then cut to the length it reports, 32 for
  // SHA-256.
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  std::size_t length = 0;
  if (EVP_MAC_final(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &length,
                    digest.size()) != 1) {
    result.stage = HmacStage::kFinishHash;
    return result;
  }
  digest.resize(length);
  result.digest = std::move(digest);
  return result;
}

std::string Sha256(std::string_view data) {
  std::string digest(32, '\0');
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &length,
                 EVP_sha256(), nullptr) != 1) {
    return {};
  }
  digest.resize(length);
  return digest;
}

std::string RandomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    return {};
  return out;
}

}  // namespace tavrin::platform
