// Symmetric crypto and hashing on CNG (BCrypt), certificate keys through
// CryptoAPI.
#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <wincrypt.h>

#include <array>
#include <memory>

#include "common/codecs.h"
#include "platform/block_padding.h"
#include "platform/crypto.h"
#include "platform/windows/certificate_pin.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

// BCrypt takes non-const pointers even for input it only reads; the const_cast serves that
// signature.
PUCHAR Bytes(std::string_view s) {
  return reinterpret_cast<PUCHAR>(const_cast<char*>(s.data()));
}

PUCHAR Bytes(std::string& s) {
  return reinterpret_cast<PUCHAR>(s.data());
}

ULONG Size(std::string_view s) {
  return static_cast<ULONG>(s.size());
}

// The AES-128, AES-192 and AES-256 key lengths, in bytes.
bool IsAesKeySize(std::size_t size) {
  return size == 16 || size == 24 || size == 32;
}

// A CBC key of the AES provider, or the stage that failed.
struct AesKey {
  UniqueAlgorithm provider;
  UniqueKey key;
};

// The stages fail in order: provider, chaining mode, key. A wrong key length reports kGenerateKey
// without calling the provider, and on any failure the provider already opened is closed as aes
// goes out of scope.
Result<AesKey, AesStage> OpenAesKey(std::string_view keyBytes) {
  AesKey aes;
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
    return AesStage::kOpenProvider;
  }
  aes.provider.reset(provider);
  // sizeof includes the terminating null, so the property gets the whole null-terminated string.
  static constexpr wchar_t kCbc[] = BCRYPT_CHAIN_MODE_CBC;
  if (!BCRYPT_SUCCESS(BCryptSetProperty(provider, BCRYPT_CHAINING_MODE,
                                        reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(kCbc)),
                                        sizeof(kCbc), 0))) {
    return AesStage::kSetChainingMode;
  }
  if (!IsAesKeySize(keyBytes.size())) return AesStage::kGenerateKey;
  BCRYPT_KEY_HANDLE key = nullptr;
  if (!BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(provider, &key, nullptr, 0, Bytes(keyBytes),
                                                 Size(keyBytes), 0))) {
    return AesStage::kGenerateKey;
  }
  // key is declared after provider in AesKey, so it is destroyed first, before the provider it
  // came from.
  aes.key.reset(key);
  return aes;
}

// The provider overwrites the IV it is given: each call gets a fresh copy.
std::string IvCopy(std::string_view iv) {
  return std::string(iv);
}

// A hash or HMAC provider with a hash object over it.
Result<std::string, HmacStage> DigestSha256(std::string_view data, std::string_view key,
                                            bool keyed) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                  keyed ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0))) {
    return HmacStage::kOpenProvider;
  }
  UniqueAlgorithm owned_provider(provider);
  DWORD digest_length = 0;
  ULONG got = 0;
  // The digest length comes from the provider (32 for SHA-256) and sizes the output buffer.
  if (!BCRYPT_SUCCESS(BCryptGetProperty(provider, BCRYPT_HASH_LENGTH,
                                        reinterpret_cast<PUCHAR>(&digest_length),
                                        sizeof(digest_length), &got, 0))) {
    // A failed length query is reported as kOpenProvider.
    return HmacStage::kOpenProvider;
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The key is passed only for HMAC; a plain hash gets no secret.
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, keyed ? Bytes(key) : nullptr,
                                       keyed ? Size(key) : 0, 0))) {
    return HmacStage::kCreateHash;
  }
  // owned_hash is declared after owned_provider, so the hash is destroyed before its provider.
  UniqueHash owned_hash(hash);
  if (!BCRYPT_SUCCESS(BCryptHashData(hash, Bytes(data), Size(data), 0))) {
    return HmacStage::kHashData;
  }
  std::string digest(digest_length, '\0');
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash, Bytes(digest), Size(digest), 0))) {
    return HmacStage::kFinishHash;
  }
  return digest;
}

}  // namespace

namespace {

// One CBC pass over `input`: a size query, then the pass itself, each with a
// fresh copy of the IV. The padding flag pads on the way in; on the way out
// the padding stays, for our own check to take off (some providers accept
// bad padding).
Result<std::string, AesStage> RunCbc(bool encrypt, std::string_view input, std::string_view key,
                                     std::string_view iv) {
  auto aes = OpenAesKey(key);
  if (!aes) return aes.error();
  // A wrong IV length is reported as kSizeQuery, before any pass is run.
  if (iv.size() != kCipherBlockSize) return AesStage::kSizeQuery;
  const ULONG flags = encrypt ? BCRYPT_BLOCK_PADDING : 0;
  // Both functions share one signature, so one pointer serves either direction.
  const auto pass = encrypt ? BCryptEncrypt : BCryptDecrypt;
  std::string scratch_iv = IvCopy(iv);
  ULONG size = 0;
  // A null output asks only for the length, returned in `size`. With padding, 20 bytes of input
  // need 32 and 16 need 32.
  if (!BCRYPT_SUCCESS(pass(aes->key.get(), Bytes(input), Size(input), nullptr, Bytes(scratch_iv),
                           Size(scratch_iv), nullptr, 0, &size, flags))) {
    return AesStage::kSizeQuery;
  }
  std::string output(size, '\0');
  // Without a fresh copy the real pass would chain from whatever the query left in scratch_iv, and
  // the first block would come out wrong.
  scratch_iv = IvCopy(iv);
  if (!BCRYPT_SUCCESS(pass(aes->key.get(), Bytes(input), Size(input), nullptr, Bytes(scratch_iv),
                           Size(scratch_iv), Bytes(output), Size(output), &size, flags))) {
    // A failed pass reads kDecrypt whichever direction was run.
    return AesStage::kDecrypt;
  }
  // The count actually written can be below the queried size.
  output.resize(size);
  return output;
}

}  // namespace

Result<std::string, AesStage> AesCbcDecryptBytes(std::string_view cipher, std::string_view key,
                                                 std::string_view iv) {
  auto plain = RunCbc(false, cipher, key, iv);
  if (!plain) return plain;
  // An empty answer from UnpaddedLength is reported as kDecrypt, the same stage as a failed pass.
  const auto plain_size = UnpaddedLength(*plain);
  if (!plain_size) return AesStage::kDecrypt;
  plain->resize(*plain_size);
  return plain;
}

Result<std::string, AesStage> AesCbcEncryptBytes(std::string_view plain, std::string_view key,
                                                 std::string_view iv) {
  // The provider adds the padding on this path, so the output is a whole number of 16-byte blocks.
  return RunCbc(true, plain, key, iv);
}

Result<std::string, HmacStage> HmacSha256Bytes(std::string_view data, std::string_view key) {
  return DigestSha256(data, key, true);
}

std::string Sha256(std::string_view data) {
  // Any failure gives an empty string, which a real digest never is, since it is 32 bytes.
  return DigestSha256(data, {}, false).value_or("");
}

std::string PinOfPublicKeyInfo(std::string_view publicKeyInfoDer) {
  const std::string digest = Sha256(publicKeyInfoDer);
  // An empty digest gives an empty pin without encoding anything.
  return digest.empty() ? std::string() : Base64Encode(digest);
}

// Re-encodes the certificate's parsed SubjectPublicKeyInfo as DER, then pins it; the system
// allocates the encoded bytes, and owned frees them.
std::string PinOfCertificate(const CERT_CONTEXT& certificate) {
  BYTE* encoded = nullptr;
  DWORD encoded_size = 0;
  if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO,
                           &certificate.pCertInfo->SubjectPublicKeyInfo, CRYPT_ENCODE_ALLOC_FLAG,
                           nullptr, &encoded, &encoded_size)) {
    return {};
  }
  UniqueLocalMemory owned(encoded);
  return PinOfPublicKeyInfo(std::string_view(reinterpret_cast<const char*>(encoded), encoded_size));
}

std::string SpkiPinOfCertificate(std::string_view certificateDer) {
  // Parses the DER into a certificate context; bytes that do not parse give an empty pin.
  UniqueCertificate certificate(CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(certificateDer.data()),
      static_cast<DWORD>(certificateDer.size())));
  return certificate ? PinOfCertificate(*certificate) : std::string();
}

// Failure returns an empty string, so a count of 0 gives a result that cannot be told from a
// failure.
std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, Bytes(bytes), Size(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return {};
  }
  return bytes;
}

void WipeSecret(std::string& secret) {
  // SecureZeroMemory is not dropped by the optimiser the way a plain memset can be; the string
  // keeps its length, and only its bytes become zero.
  SecureZeroMemory(secret.data(), secret.size());
}

// Refuses anything but a regular disk file: folders, reparse points and handles that are not disk
// files give kInvalidInput.
Result<std::string> Sha256OfFile(const std::string& path) {
  // A reparse point (a symbolic link among them) is opened as itself.
  UniqueKernelHandle file(
      CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return MakeError(missing ? ErrorCode::kNotFound : ErrorCode::kIo,
                     path + ": " + SystemErrorText(error));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) {
    return MakeError(ErrorCode::kIo, path + ": " + SystemErrorText(GetLastError()));
  }
  // The handle was opened on the reparse point itself, so a link shows the reparse attribute here
  // and is refused rather than followed.
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      GetFileType(file.get()) != FILE_TYPE_DISK) {
    return MakeError(ErrorCode::kInvalidInput, path + ": not a file");
  }
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return MakeError(ErrorCode::kInternal, "SHA-256 not available");
  }
  UniqueAlgorithm owned_provider(provider);
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
    return MakeError(ErrorCode::kInternal, "SHA-256 not available");
  }
  UniqueHash owned_hash(hash);
  // 64 KiB chunks; a successful read of 0 bytes marks the end of the file.
  std::array<unsigned char, 64 * 1024> buffer{};
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return MakeError(ErrorCode::kIo, path + ": " + SystemErrorText(GetLastError()));
    }
    if (got == 0) break;
    if (!BCRYPT_SUCCESS(BCryptHashData(hash, buffer.data(), got, 0))) {
      return MakeError(ErrorCode::kInternal, "SHA-256 failed");
    }
  }
  // 32 bytes, the SHA-256 digest length, fixed here rather than queried as DigestSha256 does.
  std::string digest(32, '\0');
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash, Bytes(digest), Size(digest), 0))) {
    return MakeError(ErrorCode::kInternal, "SHA-256 failed");
  }
  return digest;
}

}  // namespace tavrin::platform
