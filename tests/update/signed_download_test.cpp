// Which signed downloads may take the player's place, which run as an
// installer, and which are refused.
#include "update/signed_download.h"

#include <gtest/gtest.h>

#include <optional>

namespace tavrin {
namespace {

// Subject and key of the installed player; the cases below vary only the certificate, the name, or
// one of these two.
constexpr char kPublisher[] = "O=Tavrin, CN=Tavrin Publisher";
constexpr char kKey[] = "publisher key";

// Builds a program whose signature check succeeded, giving the signer's subject, key and
// certificate plus the program's file name.
SignedProgram Signed(std::string subject, std::string key, std::string certificate,
                     std::string name) {
  return {platform::CodeSigner{std::move(subject), std::move(key), std::move(certificate)},
          std::move(name)};
}

// Builds a program whose signature check failed with code; the message is the text that
// SaysWhichSignatureFailedAndWhy expects after its side's prefix.
SignedProgram Unsigned(ErrorCode code, std::string name) {
  return {MakeError(code, "TRUST_E_NOSIGNATURE"), std::move(name)};
}

// Per the cases, subject and key must both match while the certificate may differ; then an equal
// program name replaces the player and another or empty download name runs as an installer. Either
// side unsigned, or an installed player without a name, is refused.
TEST(ChooseSignedDownloadUse, FollowsThePublisherAndTheProgramName) {
  const SignedProgram installed = Signed(kPublisher, kKey, "cert-1", "tavrin.exe");
  struct Case {
    const char* what;
    SignedProgram installed;
    SignedProgram download;
    std::optional<SignedDownloadUse> use;  // nullopt: refused
  };
  const Case cases[] = {
      {"same certificate, same program", installed,
       Signed(kPublisher, kKey, "cert-1", "tavrin.exe"), SignedDownloadUse::kReplaceProgram},
      {"renewed certificate for the same key", installed,
       Signed(kPublisher, kKey, "cert-2", "tavrin.exe"), SignedDownloadUse::kReplaceProgram},
      {"another program of the publisher", installed,
       Signed(kPublisher, kKey, "cert-1", "tavrin-setup.exe"), SignedDownloadUse::kRunInstaller},
      {"a download without a name", installed, Signed(kPublisher, kKey, "cert-1", ""),
       SignedDownloadUse::kRunInstaller},
      {"the publisher's name under another key", installed,
       Signed(kPublisher, "other key", "cert-3", "tavrin.exe"), std::nullopt},
      {"another subject with the publisher's key", installed,
       Signed("CN=Someone Else", kKey, "cert-4", "tavrin.exe"), std::nullopt},
      {"an unsigned download", installed, Unsigned(ErrorCode::kRefused, "tavrin.exe"),
       std::nullopt},
      {"an unsigned installed player", Unsigned(ErrorCode::kRefused, "tavrin.exe"),
       Signed(kPublisher, kKey, "cert-1", "tavrin.exe"), std::nullopt},
      {"an installed player without a name", Signed(kPublisher, kKey, "cert-1", ""),
       Signed(kPublisher, kKey, "cert-1", "tavrin.exe"), std::nullopt},
  };
  // Each case is an independent call, labelled by what on failure.
  for (const Case& c : cases) {
    const auto use = ChooseSignedDownloadUse(c.installed, c.download);
    if (c.use) {
      // ASSERT ends the case before *use is read from a failed result.
      ASSERT_TRUE(use.ok()) << c.what << ": " << use.error().message;
      EXPECT_EQ(*use, *c.use) << c.what;
    } else {
      EXPECT_FALSE(use.ok()) << c.what;
    }
  }
}

// The error names the side whose signature failed and keeps that side's code, as kIo from the
// installed side shows.
TEST(ChooseSignedDownloadUse, SaysWhichSignatureFailedAndWhy) {
  const SignedProgram good = Signed(kPublisher, kKey, "cert-1", "tavrin.exe");
  const auto download = ChooseSignedDownloadUse(good, Unsigned(ErrorCode::kRefused, "tavrin.exe"));
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error().message, "the download's signature: TRUST_E_NOSIGNATURE");
  const auto installed = ChooseSignedDownloadUse(Unsigned(ErrorCode::kIo, "tavrin.exe"), good);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().code, ErrorCode::kIo);
  EXPECT_EQ(installed.error().message, "the installed player's signature: TRUST_E_NOSIGNATURE");
}

}  // namespace
}  // namespace tavrin
