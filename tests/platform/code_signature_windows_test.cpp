// The signer of program files, through the system's trust provider under
// Wine: copies of this test program signed with the TEST certificates
// (code_signature_windows_test.sh prepares them in TAVRIN_SIGNED_FILES, with
// the TEST root trusted in this prefix).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/code_signature.h"

namespace tavrin::platform {
namespace {

std::string SignedFile(const std::string& name) {
  const char* folder = std::getenv("TAVRIN_SIGNED_FILES");
  return std::string("Z:") + (folder != nullptr ? folder : "/nonexistent") + "/" + name;
}

std::string ReadFile(const std::string& name) {
  std::ifstream file(SignedFile(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

constexpr char kPublisher[] = "O=Tavrin TEST, CN=Tavrin Test Publisher (TEST KEY)";

TEST(CodeSignature, NamesTheSignerOfAFileSignedUnderATrustedRoot) {
  const auto publisher = VerifyCodeSignature(SignedFile("publisher.exe"));
  ASSERT_TRUE(publisher.ok()) << publisher.error().message;
  EXPECT_EQ(kPublisher, publisher->subject);
  // The certificate and key the file was signed with (DER, from openssl).
  EXPECT_EQ(ReadFile("codesign.spki"), publisher->publicKey);
  EXPECT_EQ(ReadFile("codesign.sha256"), publisher->certificateSha256);

  // A renewal keeps the name and the key; another key keeps only the name.
  const auto renewed = VerifyCodeSignature(SignedFile("renewed.exe"));
  ASSERT_TRUE(renewed.ok()) << renewed.error().message;
  EXPECT_EQ(publisher->subject, renewed->subject);
  EXPECT_EQ(publisher->publicKey, renewed->publicKey);
  EXPECT_NE(publisher->certificateSha256, renewed->certificateSha256);

  const auto other_key = VerifyCodeSignature(SignedFile("other-key.exe"));
  ASSERT_TRUE(other_key.ok()) << other_key.error().message;
  EXPECT_EQ(publisher->subject, other_key->subject);
  EXPECT_NE(publisher->publicKey, other_key->publicKey);
  EXPECT_NE(publisher->certificateSha256, other_key->certificateSha256);
}

TEST(CodeSignature, RefusesFilesWithoutAValidSignatureFromATrustedChain) {
  struct Case {
    const char* file;
    ErrorCode code;
    const char* says;  // part of the message
  };
  const Case cases[] = {
      // The publisher's name and key, certified by a root no one trusts.
      {"other-root.exe", ErrorCode::kRefused, "untrusted certificate chain"},
      // The same, with that root carried in the signature.
      {"other-root-carried.exe", ErrorCode::kRefused, "untrusted certificate chain"},
      // The publisher's key under the trusted root, certified for web servers.
      {"server-certificate.exe", ErrorCode::kRefused, "not meant for signing code"},
      // One byte of the code changed after signing.
      {"altered.exe", ErrorCode::kRefused, "TRUST_E_BAD_DIGEST"},
      {"unsigned.exe", ErrorCode::kRefused, "TRUST_E_NOSIGNATURE"},
      // The first half of a signed file: its signature is gone with the rest.
      {"truncated.exe", ErrorCode::kRefused, "does not verify"},
      {"not-a-program.exe", ErrorCode::kRefused, "does not verify"},
      {"missing.exe", ErrorCode::kNotFound, "missing.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto signer = VerifyCodeSignature(SignedFile(c.file));
    ASSERT_FALSE(signer.ok()) << signer->subject;
    EXPECT_EQ(c.code, signer.error().code);
    EXPECT_NE(std::string::npos, signer.error().message.find(c.says)) << signer.error().message;
  }
}

TEST(CodeSignature, ReadsTheOriginalFileNameOfTheVersionResource) {
  struct Case {
    const char* file;
    const char* name;
  };
  // This program's resource lists Arabic (Saudi Arabia) first, then US
  // English with another name.
  const Case cases[] = {
      {"publisher.exe", "signature-probe.exe"},
      {"unsigned.exe", "signature-probe.exe"},
      {"no-version.exe", ""},
      {"not-a-program.exe", ""},
      {"missing.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(c.name, OriginalFileName(SignedFile(c.file)));
  }
}

}  // namespace
}  // namespace tavrin::platform
