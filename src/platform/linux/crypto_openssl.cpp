/*
 * Wraps OpenSSL for AES-CBC, HMAC-SHA256, SHA-256 of memory and of files, public-key pins, Ed25519
 * signing, verification and PEM key import, and random bytes. Each OpenSSL object is held in one
 * of the UniquePtr aliases below, so every early return frees what was made so far. AES and HMAC
 * failures come back as the stage enum of the step that failed; the Ed25519 and file functions
 * return Result errors; Sha256, the pin functions and RandomBytes signal failure with an empty
 * string.
 */
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/codecs.h"
#include "platform/block_padding.h"
#include "platform/crypto.h"
#include "platform/linux/unique_fd.h"
#include "platform/signatures.h"
#include "platform/unique_handle.h"

namespace tavrin::platform {

namespace {

using CipherPtr = UniquePtr<EVP_CIPHER, EVP_CIPHER_free>;
using CipherCtxPtr = UniquePtr<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using MacPtr = UniquePtr<EVP_MAC, EVP_MAC_free>;
using MacCtxPtr = UniquePtr<EVP_MAC_CTX, EVP_MAC_CTX_free>;
using PkeyPtr = UniquePtr<EVP_PKEY, EVP_PKEY_free>;
using MdCtxPtr = UniquePtr<EVP_MD_CTX, EVP_MD_CTX_free>;
using BioPtr = UniquePtr<BIO, BIO_free>;
using X509Ptr = UniquePtr<X509, X509_free>;

// Key length in bytes chooses the cipher: a 24-byte key gives AES-192-CBC; any length other than
// 16, 24 or 32 gives nullptr, which RunCbc reports as an error.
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

// Reinterprets the view's bytes in place for OpenSSL's unsigned-char parameters; nothing is
// copied, so the view must stay valid for the call.
const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

constexpr std::size_t kBlock = kCipherBlockSize;

// Shared body of both AES entry points: fetch the cipher, check the sizes, run one update and one
// final into a buffer, then strip the padding on decryption only. Encryption keeps OpenSSL's own
// padding.
Result<std::string, AesStage> RunCbc(bool encrypt, std::string_view input, std::string_view key,
                                     std::string_view iv) {
  // Without a key of an AES size there is no cipher to fetch; report it as the
  // key stage, as a provider would reject the key.
  const char* name = CipherNameForKey(key.size());
  // The fetch runs even for a bad key size, using a fallback name, so a missing provider is
  // reported as kOpenProvider before the key size is judged.
  CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name ? name : "AES-256-CBC", nullptr));
  if (!cipher) return AesStage::kOpenProvider;
  if (name == nullptr) return AesStage::kGenerateKey;
  // The IV must be exactly one block, and ciphertext a whole number of blocks: with a 16-byte
  // block, 33 bytes of ciphertext stop here as kSizeQuery.
  if (iv.size() != kBlock || (!encrypt && input.size() % kBlock != 0)) return AesStage::kSizeQuery;
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher.get(), Bytes(key), Bytes(iv), encrypt ? 1 : 0,
                                 nullptr) != 1) {
    return AesStage::kSetChainingMode;
  }
  // Padding is removed by our own check after decryption (block_padding.h).
  if (!encrypt) EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // One block of headroom covers the padding encryption adds: 20 plain bytes with a 16-byte block
  // encrypt to 32 bytes, within the 36 allocated.
  std::string out(input.size() + kBlock, '\0');
  int written = 0;
  int final_written = 0;
  auto* out_bytes = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), out_bytes, &written, Bytes(input),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out_bytes + written, &final_written) != 1) {
    return AesStage::kDecrypt;
  }
  // Shrinks the buffer to what update and final actually wrote together.
  out.resize(static_cast<std::size_t>(written + final_written));
  if (encrypt) return out;
  // A result from UnpaddedLength that tests false (bad padding) is reported as kDecrypt, the same
  // as a cipher failure, so callers cannot tell the two apart.
  const auto plain_size = UnpaddedLength(out);
  if (!plain_size) return AesStage::kDecrypt;
  out.resize(*plain_size);
  return out;
}

// Wrong-length input gives nullptr before OpenSSL sees it; callers treat nullptr as "not a key".
PkeyPtr Ed25519PublicKey(std::string_view raw) {
  if (raw.size() != kEd25519KeySize) return nullptr;
  return PkeyPtr(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(raw), raw.size()));
}

PkeyPtr Ed25519PrivateKey(std::string_view raw) {
  if (raw.size() != kEd25519KeySize) return nullptr;
  return PkeyPtr(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(raw), raw.size()));
}

// The BIO reads the string's memory directly, so `text` must outlive it.
BioPtr ReadOnlyBio(std::string_view text) {
  return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// An encrypted key file fails instead of prompting on the terminal.
int NoPassphrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*data*/) {
  // Returning 0 passes no passphrase, so loading an encrypted PEM key fails.
  return 0;
}

// Null-safe: a key that failed to load counts as not Ed25519.
bool IsEd25519(const EVP_PKEY* key) {
  return key != nullptr && EVP_PKEY_get_id(key) == EVP_PKEY_ED25519;
}

enum class KeyHalf { kPublic, kPrivate };

// The raw 32 bytes of one half of an Ed25519 key.
Result<std::string> RawKeyOf(const EVP_PKEY* key, KeyHalf half, const char* refusal) {
  // `length` is in and out: it starts as the buffer size and OpenSSL sets it to the bytes written.
  std::string raw(kEd25519KeySize, '\0');
  std::size_t length = raw.size();
  auto* out = reinterpret_cast<unsigned char*>(raw.data());
  // For a null or non-Ed25519 key OpenSSL is not called and `got` stays 0, so the caller's refusal
  // text is returned.
  const int got = !IsEd25519(key)            ? 0
                  : half == KeyHalf::kPublic ? EVP_PKEY_get_raw_public_key(key, out, &length)
                                             : EVP_PKEY_get_raw_private_key(key, out, &length);
  if (got != 1 || length != kEd25519KeySize) return MakeError(ErrorCode::kInvalidInput, refusal);
  return raw;
}

}  // namespace

Result<std::string, AesStage> AesCbcDecryptBytes(std::string_view cipher, std::string_view key,
                                                 std::string_view iv) {
  return RunCbc(false, cipher, key, iv);
}

Result<std::string, AesStage> AesCbcEncryptBytes(std::string_view plain, std::string_view key,
                                                 std::string_view iv) {
  return RunCbc(true, plain, key, iv);
}

// Fetches HMAC, sets SHA256 as its digest parameter, then init, one update and final; the digest
// length comes from final.
Result<std::string, HmacStage> HmacSha256Bytes(std::string_view data, std::string_view key) {
  MacPtr mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) return HmacStage::kOpenProvider;
  MacCtxPtr ctx(EVP_MAC_CTX_new(mac.get()));
  // A writable array because the parameter constructor takes char*; the size 0 makes OpenSSL take
  // the string's own length.
  char digest_name[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string("digest", digest_name, 0),
      OSSL_PARAM_construct_end(),
  };
  if (!ctx || EVP_MAC_init(ctx.get(), Bytes(key), key.size(), params) != 1) {
    return HmacStage::kCreateHash;
  }
  if (EVP_MAC_update(ctx.get(), Bytes(data), data.size()) != 1) return HmacStage::kHashData;
  // Sized for the largest digest OpenSSL knows, then shrunk to the length final reports.
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  std::size_t length = 0;
  if (EVP_MAC_final(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &length,
                    digest.size()) != 1) {
    return HmacStage::kFinishHash;
  }
  digest.resize(length);
  return digest;
}

// Returns an empty string on failure; any success is 32 bytes, so emptiness alone marks the error.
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

// A pin is the Base64 of the SHA-256 of the DER public key info; it is empty when hashing fails.
std::string PinOfPublicKeyInfo(std::string_view publicKeyInfoDer) {
  const std::string digest = Sha256(publicKeyInfoDer);
  return digest.empty() ? std::string() : Base64Encode(digest);
}

// Parses a DER certificate, re-encodes just its public key info to DER and pins that; empty when
// parsing or encoding fails. i2d allocates `der` because it starts as nullptr, so it is freed
// here.
std::string SpkiPinOfCertificate(std::string_view certificateDer) {
  const auto* in = reinterpret_cast<const unsigned char*>(certificateDer.data());
  const X509Ptr cert(d2i_X509(nullptr, &in, static_cast<long>(certificateDer.size())));
  if (!cert) return {};
  unsigned char* der = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &der);
  if (length <= 0) return {};
  std::string pin = PinOfPublicKeyInfo(
      std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length)));
  OPENSSL_free(der);
  return pin;
}

// OPENSSL_cleanse overwrites the bytes in a way the compiler will not remove; the string keeps its
// size.
void WipeSecret(std::string& secret) {
  OPENSSL_cleanse(secret.data(), secret.size());
}

Result<std::string> Sha256OfFile(const std::string& path) {
  // O_NOFOLLOW refuses a symlink as the last path part; O_NONBLOCK lets open return at once on a
  // fifo, so the regular-file check below can reject it.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0) {
    // A missing file is kNotFound, any other open or stat failure kIo, both carrying the path and
    // the system message.
    return MakeError(errno == ENOENT ? ErrorCode::kNotFound : ErrorCode::kIo,
                     path + ": " + std::strerror(errno));
  }
  // A fifo or device would block or never end.
  if (!S_ISREG(info.st_mode)) return MakeError(ErrorCode::kInvalidInput, path + ": not a file");
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return MakeError(ErrorCode::kInternal, "SHA-256 not available");
  }
  // Reads in 64 KiB chunks, retrying reads interrupted by a signal; a read of 0 is end of file.
  std::array<unsigned char, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t got = read(fd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return MakeError(ErrorCode::kIo, path + ": " + std::strerror(errno));
    if (got == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
      return MakeError(ErrorCode::kInternal, "SHA-256 failed");
    }
  }
  std::string digest(32, '\0');
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) !=
      1) {
    return MakeError(ErrorCode::kInternal, "SHA-256 failed");
  }
  digest.resize(length);
  return digest;
}

// Any failure (wrong signature length, bad key, OpenSSL error or a mismatch) gives false; nothing
// says which.
bool Ed25519Verify(std::string_view message, std::string_view signature,
                   std::string_view publicKey) {
  if (signature.size() != kEd25519SignatureSize) return false;
  PkeyPtr key = Ed25519PublicKey(publicKey);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(ctx.get(), Bytes(signature), signature.size(), Bytes(message),
                          message.size()) == 1;
}

// The signature must come out exactly kEd25519SignatureSize bytes, otherwise signing counts as
// failed.
Result<std::string> Ed25519Sign(std::string_view message, std::string_view privateKey) {
  PkeyPtr key = Ed25519PrivateKey(privateKey);
  if (!key) return MakeError(ErrorCode::kInvalidInput, "not an Ed25519 private key");
  MdCtxPtr ctx(EVP_MD_CTX_new());
  std::string signature(kEd25519SignatureSize, '\0');
  std::size_t length = signature.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     Bytes(message), message.size()) != 1 ||
      length != kEd25519SignatureSize) {
    return MakeError(ErrorCode::kInternal, "Ed25519 signing failed");
  }
  return signature;
}

// Loads the raw private key and reads back its public half; a bad length or failed load gives the
// kInvalidInput refusal.
Result<std::string> Ed25519PublicKeyOf(std::string_view privateKey) {
  PkeyPtr key = Ed25519PrivateKey(privateKey);
  return RawKeyOf(key.get(), KeyHalf::kPublic, "not an Ed25519 private key");
}

Result<std::string> Ed25519PrivateKeyFromPem(std::string_view pem) {
  BioPtr bio = ReadOnlyBio(pem);
  // A key that parses but is not Ed25519, such as an RSA key, is refused by RawKeyOf.
  PkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
  return RawKeyOf(key.get(), KeyHalf::kPrivate, "not a PEM Ed25519 private key");
}

Result<std::string> Ed25519PublicKeyFromPem(std::string_view pem) {
  BioPtr bio = ReadOnlyBio(pem);
  PkeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
  return RawKeyOf(key.get(), KeyHalf::kPublic, "not a PEM Ed25519 public key");
}

// Returns an empty string when the generator fails.
std::string RandomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    return {};
  return out;
}

}  // namespace tavrin::platform
