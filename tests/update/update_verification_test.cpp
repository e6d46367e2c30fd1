/*
 * Tests VerifyDownloadedBundle, which checks an installed and a downloaded bundle folder against
 * an Ed25519 public key and reports whether the download is an installer, and FindInstalledBundle,
 * which finds a bundle from its program's path. The fixture loads the test key pair and a second
 * private key from TAVRIN_TEST_KEYS_DIR, then builds bundle folders under a fresh temporary root.
 * Each bundle is signed by SignBundleFolder with a name, a version and bin/program as its program.
 * The tests then change files or drop the signature file to check that both sides are refused.
 */
#include "update/update_verification.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/signatures.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode; a missing file gives an empty string, which SetUp's
// assertion then rejects.
std::string KeyFile(const char* name) {
  std::ifstream file(fs::path(TAVRIN_TEST_KEYS_DIR) / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class Verification : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tavrin-verify-" + std::to_string(std::random_device{}()));
    // value_or("") turns a key that fails to parse into an empty string, so the assertion below
    // stops the test before any signing.
    testKey_ = platform::Ed25519PrivateKeyFromPem(KeyFile("update-test.key")).value_or("");
    otherKey_ = platform::Ed25519PrivateKeyFromPem(KeyFile("update-other.key")).value_or("");
    publicKey_ = platform::Ed25519PublicKeyFromPem(KeyFile("update-test.pub")).value_or("");
    ASSERT_FALSE(testKey_.empty() || otherKey_.empty() || publicKey_.empty());
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes version as the content of bin/program, gives its owner read, write and execute, and
  // signs the folder with key under name and version.
  fs::path Bundle(const char* folder, const char* name, const char* version,
                  const std::string& key) {
    const fs::path path = root_ / folder;
    fs::create_directories(path / "bin");
    std::ofstream(path / "bin" / "program") << version;
    fs::permissions(path / "bin" / "program", fs::perms::owner_all);
    // EXPECT rather than ASSERT, because ASSERT cannot return from a helper that returns a path.
    EXPECT_TRUE(SignBundleFolder(path, name, version, "bin/program", key).ok());
    return path;
  }

  fs::path root_;
  std::string testKey_, otherKey_, publicKey_;
};

// An equal manifest name (tavrin) makes the download a replacement carrying its own version;
// another name (tavrin-setup) makes it an installer.
TEST_F(Verification, SameProductReplacesAnotherIsAnInstaller) {
  const fs::path installed = Bundle("installed", "tavrin", "4.15.0", testKey_);
  const auto update =
      VerifyDownloadedBundle(installed, Bundle("update", "tavrin", "4.16.0", testKey_), publicKey_);
  ASSERT_TRUE(update.ok()) << update.error().message;
  EXPECT_FALSE(update->isInstaller);
  EXPECT_EQ(update->manifest.version, "4.16.0");

  const auto setup = VerifyDownloadedBundle(
      installed, Bundle("setup", "tavrin-setup", "1.0.0", testKey_), publicKey_);
  ASSERT_TRUE(setup.ok());
  EXPECT_TRUE(setup->isInstaller);
}

TEST_F(Verification, BothSidesMustBeSignedWithTheKey) {
  const fs::path installed = Bundle("installed", "tavrin", "4.15.0", testKey_);
  const fs::path update = Bundle("update", "tavrin", "4.16.0", testKey_);
  const fs::path foreign = Bundle("foreign", "tavrin", "4.16.0", otherKey_);
  const fs::path foreignInstalled = Bundle("foreign-installed", "tavrin", "4.15.0", otherKey_);
  // A bundle signed with otherKey_ fails on either side, since only the test key's public half is
  // given.
  EXPECT_FALSE(VerifyDownloadedBundle(installed, foreign, publicKey_).ok());
  EXPECT_FALSE(VerifyDownloadedBundle(foreignInstalled, update, publicKey_).ok());

  // A changed file in the download, or an installed player without its
  // signature (a development build), fails as well.
  std::ofstream(update / "bin" / "program") << "changed";
  // The program was changed after signing, so the download no longer matches its signature.
  EXPECT_FALSE(VerifyDownloadedBundle(installed, update, publicKey_).ok());
  // A freshly signed download ensures that the next refusal comes only from the installed side,
  // whose signature file is then removed.
  const fs::path other_update = Bundle("update2", "tavrin", "4.16.0", testKey_);
  fs::remove(installed / kSignatureFileName);
  const auto unsigned_installed = VerifyDownloadedBundle(installed, other_update, publicKey_);
  ASSERT_FALSE(unsigned_installed.ok());
  EXPECT_EQ(unsigned_installed.error().code, ErrorCode::kSignature);
}

TEST_F(Verification, InstalledBundleIsFoundFromItsProgram) {
  // The folder name holds an apostrophe and Arabic letters; the second lookup shows that a ".." in
  // the program path still leads back to the same folder.
  const fs::path installed = Bundle("apps/Learner's تافرين", "tavrin", "4.15.0", testKey_);
  EXPECT_EQ(FindInstalledBundle(installed / "bin" / "program").value_or(""), installed);
  EXPECT_EQ(FindInstalledBundle(installed / "bin" / ".." / "bin" / "program").value_or(""),
            installed);
  // A program the manifest does not launch, a relative path, or no manifest
  // at all: no bundle.
  EXPECT_FALSE(FindInstalledBundle(installed / "bin" / "other").ok());
  // A relative path is refused even though it names the manifest's program.
  EXPECT_FALSE(FindInstalledBundle("bin/program").ok());
  EXPECT_FALSE(FindInstalledBundle(root_ / "nothing" / "program").ok());
}

}  // namespace
}  // namespace tavrin
