/*
 * Opens and builds the encrypted envelopes of launch links on top of the platform crypto wrappers.
 * DecryptEnvelope Base64-decodes and parses the JSON and reads the three Base64 members. It checks
 * the optional tag with HmacSha256, and only then hands the decoded IV and ciphertext to
 * AesCbcDecrypt. EncryptEnvelope runs the same steps in reverse. Platform failures arrive as stage
 * enums and leave here as kInternal errors carrying one fixed text per stage.
 */
#include "link/envelope.h"

#include <nlohmann/json.hpp>

#include "common/codecs.h"
#include "common/text.h"
#include "platform/crypto.h"

namespace tavrin {

namespace {

// The AES block size: CBC needs an IV of exactly one block.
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
  }
  // Reached only for a value outside the listed stages, which then falls back to the last step's
  // text.
  return "BCryptDecrypt failed";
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
  }
  return "BCryptFinishHash failed";
}

}  // namespace

Result<std::string> HmacSha256(std::string_view data, std::string_view key) {
  Result<std::string, platform::HmacStage> digest = platform::HmacSha256Bytes(data, key);
  // The stage becomes its fixed text, so callers deal only with the shared Error type.
  if (!digest) return MakeError(ErrorCode::kInternal, HmacFailureText(digest.error()));
  return std::move(digest).value();
}

Result<std::string> AesCbcDecrypt(std::string_view cipher, std::string_view key,
                                  std::string_view iv) {
  Result<std::string, platform::AesStage> plain = platform::AesCbcDecryptBytes(cipher, key, iv);
  if (!plain) return MakeError(ErrorCode::kInternal, AesFailureText(plain.error()));
  return std::move(plain).value();
}

Result<std::string> DecryptEnvelope(std::string_view envelopeText, std::string_view key) {
  nlohmann::json doc = nlohmann::json::parse(Base64Decode(envelopeText), nullptr,
                                             /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    return MakeError(ErrorCode::kInvalidInput, "Failed to parse AES envelope JSON");
  }

  // Member access through the library on purpose: a non-object document or a
  // missing or non-string member is refused with the library's own text.
  std::string ivText, valueText, macText;
  try {
    ivText = doc["iv"].get<std::string>();
    valueText = doc["value"].get<std::string>();
    // A mac member that is present but not a string still throws and is refused.
    if (doc.is_object() && doc.contains("mac")) macText = doc["mac"].get<std::string>();
  } catch (const nlohmann::json::exception& e) {
    return MakeError(ErrorCode::kInvalidInput, e.what());
  }

  // The tag covers the Base64 texts as they stand, not the decoded bytes.
  if (!macText.empty()) {
    const Result<std::string> tag = HmacSha256(ivText + valueText, key);
    if (!tag) return tag.error();
    // The 32-byte tag becomes 64 lower-case hex digits; comparing without regard to case also
    // accepts an upper-case tag.
    if (!EqualsIgnoreAsciiCase(HexLower(*tag), macText)) {
      return MakeError(ErrorCode::kSignature,
                       "MAC verification failed \xE2\x80\x94 data may be tampered");
    }
  }
  // The IV and ciphertext are decoded only here, after the tag check, because the tag covers their
  // Base64 texts.
  return AesCbcDecrypt(Base64Decode(valueText), key, Base64Decode(ivText));
}

Result<std::string> EncryptEnvelope(std::string_view plaintext, std::string_view key) {
  const std::string iv = platform::RandomBytes(kIvSize);
  // A short or empty buffer from the random source is refused rather than used as an IV.
  if (iv.size() != kIvSize) {
    return MakeError(ErrorCode::kInternal, "No random bytes for the envelope IV");
  }
  return EncryptEnvelope(plaintext, key, iv);
}

Result<std::string> EncryptEnvelope(std::string_view plaintext, std::string_view key,
                                    std::string_view iv) {
  const Result<std::string, platform::AesStage> cipher =
      platform::AesCbcEncryptBytes(plaintext, key, iv);
  if (!cipher) return MakeError(ErrorCode::kInternal, "Failed to encrypt AES envelope");
  const std::string ivText = Base64Encode(iv);
  const std::string valueText = Base64Encode(*cipher);
  // The tag covers the same Base64 texts that DecryptEnvelope checks, so the output opens with the
  // same key.
  const Result<std::string> tag = HmacSha256(ivText + valueText, key);
  if (!tag) return tag.error();
  const nlohmann::json doc = {{"iv", ivText}, {"value", valueText}, {"mac", HexLower(*tag)}};
  // The whole JSON object is Base64-encoded, which matches the first decode step of
  // DecryptEnvelope.
  return Base64Encode(doc.dump());
}

}  // namespace tavrin
