#include "link/envelope.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/codecs.h"
#include "common/text.h"
#include "platform/crypto.h"

namespace tavrin {

namespace {

constexpr std::size_t kIvSize = 16;

// Each text names the step of the system crypto provider that failed; the
// texts are kept as they are because support tooling decodes them.
const char* AesFailureText(platform::AesStage stage) {
  switch (stage) {
    case platform::AesStage::kOpenProvider:
      return "BCryptOpenAlgorithmProvider failed";
    case platform::AesStage::kSetChainingMode:
      return "BCryptSetProperty CBC failed";
    case platform::AesStage::kGenerateKey:
      return "BCryptGenerateSymmetricKey failed";
    case platform::AesStage::kSizeQuery:
      return "BCryptDecrypt (size query) failed";
    case platform::AesStage::kDecrypt:
      return "BCryptDecrypt failed";
    case platform::AesStage::kOk:
      break;
  }
  return nullptr;
}

const char* HmacFailureText(platform::HmacStage stage) {
  switch (stage) {
    case platform::HmacStage::kOpenProvider:
      return "BCryptOpenAlgorithmProvider HMAC failed";
    case platform::HmacStage::kCreateHash:
      return "BCryptCreateHash failed";
    case platform::HmacStage::kHashData:
      return "BCryptHashData failed";
    case platform::HmacStage::kFinishHash:
      return "BCryptFinishHash failed";
    case platform::HmacStage::kOk:
      break;
  }
  return nullptr;
}

}  // namespace

std::string HmacSha256(std::string_view data, std::string_view key) {
  platform::HmacResult result = platform::HmacSha256Bytes(data, key);
  if (result.stage != platform::HmacStage::kOk) {
    throw std::runtime_error(HmacFailureText(result.stage));
  }
  return std::move(result.digest);
}

std::string AesCbcDecrypt(std::string_view cipher, std::string_view key, std::string_view iv) {
  platform::AesResult result = platform::AesCbcDecryptBytes(cipher, key, iv);
  if (result.stage != platform::AesStage::kOk) {
    throw std::runtime_error(AesFailureText(result.stage));
  }
  return std::move(result.data);
}

std::string DecryptEnvelope(std::string_view envelopeText, std::string_view key) {
  nlohmann::json doc = nlohmann::json::parse(Base64Decode(envelopeText), nullptr,
                                             /*allow_exceptions=*/false);
  if (doc.is_discarded()) throw std::runtime_error("Failed to parse AES envelope JSON");

  // Member access through the library on purpose: a non-object document or a
  // missing or non-string member raises its type error, which callers report
  // with the library's own text.
  const std::string ivText = doc["iv"].get<std::string>();
  const std::string valueText = doc["value"].get<std::string>();
  std::string macText;
  if (doc.is_object() && doc.contains("mac")) macText = doc["mac"].get<std::string>();

  // The tag covers the Base64 texts as they stand, not the decoded bytes.
  if (!macText.empty() &&
      !EqualsIgnoreAsciiCase(HexLower(HmacSha256(ivText + valueText, key)), macText)) {
    throw std::runtime_error("MAC verification failed \xE2\x80\x94 data may be tampered");
  }
  return AesCbcDecrypt(Base64Decode(valueText), key, Base64Decode(ivText));
}

std::string EncryptEnvelope(std::string_view plaintext, std::string_view key) {
  const std::string iv = platform::RandomBytes(kIvSize);
  if (iv.size() != kIvSize) throw std::runtime_error("No random bytes for the envelope IV");
  return EncryptEnvelope(plaintext, key, iv);
}

std::string EncryptEnvelope(std::string_view plaintext, std::string_view key, std::string_view iv) {
  platform::AesResult cipher = platform::AesCbcEncryptBytes(plaintext, key, iv);
  if (cipher.stage != platform::AesStage::kOk) {
    throw std::runtime_error("Failed to encrypt AES envelope");
  }
  const std::string ivText = Base64Encode(iv);
  const std::string valueText = Base64Encode(cipher.data);
  const nlohmann::json doc = {
      {"iv", ivText},
      {"value", valueText},
      {"mac", HexLower(HmacSha256(ivText + valueText, key))},
  };
  return Base64Encode(doc.dump());
}

}  // namespace tavrin
