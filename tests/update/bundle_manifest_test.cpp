/*
 * These tests cover the update bundle's signing chain: the Ed25519 primitives and PEM key loading,
 * the JSON manifest parser and serializer, and signing and then verifying a real folder on disk.
 * Manifest texts are built by hand with ManifestWith and Entry, so each malformed case differs
 * from a valid manifest in one spot. The BundleFolder fixture builds a small folder and signs it
 * with the test private key from TAVRIN_TEST_KEYS_DIR. It then checks VerifyBundleFolder with the
 * matching public key. Each tampering case repopulates and re-signs the folder first, so no case
 * sees another's changes.
 */
#include "update/bundle_manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "common/codecs.h"
#include "platform/signatures.h"
#include "update/update_public_key.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode. A missing file gives an empty string, because the failed stream
// yields no characters.
std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Turns each pair of hex digits into one byte; for example "0aff" gives 0x0a then 0xff. The
// condition i + 1 < size drops a trailing odd digit, and std::stoi throws on a pair that is not
// hex.
std::string Unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// A key file that is absent reads as "", which then fails to parse as PEM instead of throwing.
std::string TestKey(const char* file) {
  return ReadText(fs::path(TAVRIN_TEST_KEYS_DIR) / file);
}

TEST(Ed25519, KnownVectorAndTestKeys) {
  // First test vector of RFC 8032 (empty message).
  const std::string seed =
      Unhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  const std::string pub = Unhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const std::string sig = Unhex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9"
      "b46bd25bf5f0595bbe24655141438e7a100b");
  EXPECT_EQ(platform::Ed25519PublicKeyOf(seed).value_or(""), pub);
  EXPECT_EQ(platform::Ed25519Sign("", seed).value_or(""), sig);
  // Verification must accept the matching triple and refuse a changed message, a signature one
  // byte short and a public key one byte short.
  EXPECT_TRUE(platform::Ed25519Verify("", sig, pub));
  EXPECT_FALSE(platform::Ed25519Verify("x", sig, pub));
  EXPECT_FALSE(platform::Ed25519Verify("", sig.substr(0, 63), pub));
  EXPECT_FALSE(platform::Ed25519Verify("", sig, pub.substr(1)));

  // The fixture pair belongs together, and the player carries its public half
  // unless a release key was configured.
  const auto priv = platform::Ed25519PrivateKeyFromPem(TestKey("update-test.key"));
  const auto pub_pem = platform::Ed25519PublicKeyFromPem(TestKey("update-test.pub"));
  ASSERT_TRUE(priv.ok() && pub_pem.ok());
  // The public key derived from the private PEM must equal the one read from the public PEM, so
  // both loaders return raw key bytes in the same form.
  EXPECT_EQ(platform::Ed25519PublicKeyOf(*priv).value_or(""), *pub_pem);
  // 32 bytes is the length of a raw Ed25519 public key.
  EXPECT_EQ(UpdatePublicKey().size(), 32u);
  // A key of another kind, or the wrong half, is refused.
  EXPECT_FALSE(platform::Ed25519PrivateKeyFromPem(TestKey("mivora.key")).ok());
  EXPECT_FALSE(platform::Ed25519PublicKeyFromPem(TestKey("update-test.key")).ok());
}

// A well-formed lowercase 64-digit sha256 value. The parsing tests only see it as a string, so no
// file needs to match it.
constexpr char kHashA[] = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";

// `files` is spliced raw between the braces of "files", so callers join entries with commas
// themselves and can slip in malformed JSON. The launch path must also be one of the listed
// entries for the manifest to be valid.
std::string ManifestWith(const std::string& files, const std::string& launch = "bin/tavrin") {
  return R"({"name":"tavrin","version":"4.15.0","launch":")" + launch + R"(","files":{)" + files +
         "}}";
}

// `mode` is written as a quoted octal string, not a JSON number.
std::string Entry(const std::string& path, const std::string& mode = "0755",
                  const std::string& hash = kHashA) {
  // Nothing is escaped: `path` goes in verbatim, which lets the backslash and control-character
  // cases pass JSON escape sequences through.
  return "\"" + path + R"(":{"sha256":")" + hash + R"(","mode":")" + mode + "\"}";
}

TEST(BundleManifest, ParsesAndRoundTrips) {
  const auto manifest = ParseBundleManifest(
      ManifestWith(Entry("bin/tavrin") + "," + Entry("share/tavrin/lang/ar.json", "0644") + "," +
                   Entry("share/مجلد ملف/x.png", "0600")));
  ASSERT_TRUE(manifest.ok()) << manifest.error().message;
  EXPECT_EQ(manifest->name, "tavrin");
  EXPECT_EQ(manifest->version, "4.15.0");
  EXPECT_EQ(manifest->launch, "bin/tavrin");
  ASSERT_EQ(manifest->files.size(), 3u);
  // "0644" parses as the octal value 0644 (420 decimal), not as decimal 644.
  EXPECT_EQ(manifest->files.at("share/tavrin/lang/ar.json"), (BundleFile{kHashA, 0644}));
  EXPECT_EQ(manifest->files.at("share/مجلد ملف/x.png").mode, 0600u);
  // Serializing and then parsing must give back an equal manifest. On a parse failure,
  // value_or({}) yields an empty manifest, so the comparison fails instead of throwing.
  EXPECT_EQ(ParseBundleManifest(SerializeBundleManifest(*manifest)).value_or({}), *manifest);
  // Members a later version may add are ignored.
  EXPECT_TRUE(ParseBundleManifest(R"({"minimum":"1","name":"tavrin","version":"4","launch":"t",)"
                                  R"("files":{"t":{"sha256":")" +
                                  std::string(kHashA) + R"(","mode":"0755","size":3}}})")
                  .ok());
}

TEST(BundleManifest, RefusesMalformed) {
  // The right length but the wrong case, so only the lowercase rule can refuse it.
  const std::string upper(64, 'A');
  // The C++ literal "bin\\\\x" becomes the JSON text bin\\x, which decodes to one backslash in the
  // path; "a\\nb" likewise decodes to a real newline.
  const struct {
    const char* what;
    std::string json;
  } cases[] = {
      {"not json", "{"},
      {"not an object", "[]"},
      {"no files", R"({"name":"tavrin","version":"1","launch":"a"})"},
      {"launch not listed", ManifestWith(Entry("bin/other"))},
      {"launch escapes", ManifestWith(Entry("bin/tavrin"), "../tavrin")},
      {"name missing", R"({"version":"1","launch":"a","files":{)" + Entry("a") + "}}"},
      {"name with a slash",
       R"({"name":"a/b","version":"1","launch":"a","files":{)" + Entry("a") + "}}"},
      {"version not numeric",
       R"({"name":"t","version":"4.x","launch":"a","files":{)" + Entry("a") + "}}"},
      {"version with empty part",
       R"({"name":"t","version":"4..1","launch":"a","files":{)" + Entry("a") + "}}"},
      {"duplicate top member",
       R"({"name":"t","name":"u","version":"1","launch":"a","files":{)" + Entry("a") + "}}"},
      {"duplicate file", ManifestWith(Entry("bin/tavrin") + "," + Entry("bin/tavrin", "0644"))},
      {"parent segment", ManifestWith(Entry("bin/tavrin") + "," + Entry("bin/../../etc/x"))},
      {"absolute", ManifestWith(Entry("bin/tavrin") + "," + Entry("/etc/passwd"))},
      {"empty segment", ManifestWith(Entry("bin/tavrin") + "," + Entry("bin//x"))},
      {"dot segment", ManifestWith(Entry("bin/tavrin") + "," + Entry("bin/./x"))},
      {"trailing slash", ManifestWith(Entry("bin/tavrin") + "," + Entry("bin/"))},
      {"backslash", ManifestWith(Entry("bin/tavrin") + "," + Entry("bin\\\\x"))},
      {"control character", ManifestWith(Entry("bin/tavrin") + "," + Entry("bin/a\\nb"))},
      {"empty path", ManifestWith(Entry("bin/tavrin") + "," + Entry(""))},
      {"lists the manifest", ManifestWith(Entry("bin/tavrin") + "," + Entry("manifest.json"))},
      {"mode without leading 0", ManifestWith(Entry("bin/tavrin", "755"))},
      {"mode with set-uid", ManifestWith(Entry("bin/tavrin", "04755"))},
      {"mode not octal", ManifestWith(Entry("bin/tavrin", "0758"))},
      {"hash upper case", ManifestWith(Entry("bin/tavrin", "0755", upper))},
      {"hash short", ManifestWith(Entry("bin/tavrin", "0755", std::string(63, 'a')))},
      {"entry not object", ManifestWith(R"("bin/tavrin":"x")")},
  };
  // Every case must fail with kInvalidInput in particular. ASSERT stops at the first case that
  // parses, so error() is never read from a successful result.
  for (const auto& c : cases) {
    const auto parsed = ParseBundleManifest(c.json);
    ASSERT_FALSE(parsed.ok()) << c.what;
    EXPECT_EQ(parsed.error().code, ErrorCode::kInvalidInput) << c.what;
  }
}

class BundleFolder : public ::testing::Test {
 protected:
  // Populate runs before the keys are loaded. The ASSERT ends the test during SetUp if either PEM
  // file fails to parse.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tavrin-bundle-" + std::to_string(std::random_device{}()));
    folder_ = root_ / "tavrin";
    Populate();
    auto priv = platform::Ed25519PrivateKeyFromPem(TestKey("update-test.key"));
    auto pub = platform::Ed25519PublicKeyFromPem(TestKey("update-test.pub"));
    ASSERT_TRUE(priv.ok() && pub.ok());
    private_ = *priv;
    public_ = *pub;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A program, a language file under a folder with blanks and Arabic letters,
  // and an empty folder.
  void Populate() {
    // Removing the folder first means each call starts from the same two files and one empty
    // folder, with no manifest or signature left over. The tampering test relies on this for every
    // case.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "bin");
    fs::create_directories(folder_ / "share/مجلد فيه فراغ");
    fs::create_directories(folder_ / "empty");
    Write("bin/tavrin", "ELF program", 0755);
    Write("share/مجلد فيه فراغ/ar.json", "{}", 0644);
  }
  // The permissions are set explicitly so that the umask does not decide the mode the manifest
  // records.
  void Write(const std::string& path, const std::string& bytes, unsigned mode) {
    std::ofstream(folder_ / path, std::ios::binary) << bytes;
    fs::permissions(folder_ / path, static_cast<fs::perms>(mode));
  }
  Result<BundleManifest> Sign() {
    return SignBundleFolder(folder_, "tavrin", "4.15.0", "bin/tavrin", private_);
  }

  fs::path root_;
  fs::path folder_;
  std::string private_;
  std::string public_;
};

TEST_F(BundleFolder, SignedFolderVerifies) {
  const auto signed_manifest = Sign();
  ASSERT_TRUE(signed_manifest.ok()) << signed_manifest.error().message;
  // Only the two files are listed; the empty folder adds no entry.
  EXPECT_EQ(signed_manifest->files.size(), 2u);
  EXPECT_EQ(signed_manifest->files.at("bin/tavrin").mode, 0755u);
  // The recorded hash is the lowercase sha256 of the file's bytes, here the two bytes "{}" written
  // by Populate, with mode 0644.
  EXPECT_EQ(signed_manifest->files.at("share/مجلد فيه فراغ/ar.json"),
            (BundleFile{"44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a", 0644}));
  const auto verified = VerifyBundleFolder(folder_, public_);
  ASSERT_TRUE(verified.ok()) << verified.error().message;
  EXPECT_EQ(*verified, *signed_manifest);
  // The signature file holds the raw 64-byte Ed25519 signature, not hex or base64.
  EXPECT_EQ(fs::file_size(folder_ / kSignatureFileName), 64u);
  // Signing again replaces the manifest instead of listing it.
  ASSERT_TRUE(Sign().ok());
  EXPECT_TRUE(VerifyBundleFolder(folder_, public_).ok());
}

TEST_F(BundleFolder, AnyChangeFailsVerification) {
  // Flips the lowest bit of the middle byte. Every file changed here is non-empty, so size / 2 is
  // a valid index.
  const auto flip_byte = [](const fs::path& file) {
    std::string bytes = ReadText(file);
    bytes[bytes.size() / 2] ^= 0x01;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  // The expected code shows which check must fire. Changed bytes, modes or listings fail as
  // kSignature. Links and fifos are refused as kRefused, and a missing manifest is kNotFound.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> change;
    ErrorCode code;
  } cases[] = {
      {"one byte of a file", [&](const fs::path& f) { flip_byte(f / "bin/tavrin"); },
       ErrorCode::kSignature},
      {"one byte of the manifest", [&](const fs::path& f) { flip_byte(f / kManifestFileName); },
       ErrorCode::kSignature},
      {"one byte of the signature", [&](const fs::path& f) { flip_byte(f / kSignatureFileName); },
       ErrorCode::kSignature},
      {"mode", [](const fs::path& f) { fs::permissions(f / "bin/tavrin", fs::perms(0775)); },
       ErrorCode::kSignature},
      {"set-uid bit", [](const fs::path& f) { chmod((f / "bin/tavrin").c_str(), 04755); },
       ErrorCode::kSignature},
      {"file removed", [](const fs::path& f) { fs::remove(f / "share/مجلد فيه فراغ/ar.json"); },
       ErrorCode::kSignature},
      {"file added", [](const fs::path& f) { std::ofstream(f / "empty/extra") << "x"; },
       ErrorCode::kSignature},
      {"listed file replaced by a link",
       [](const fs::path& f) {
         // The program moves into empty/ and a relative symlink takes its place. The bytes reached
         // through bin/tavrin stay the same, so only the link itself can cause the refusal.
         fs::rename(f / "bin/tavrin", f / "empty/real");
         fs::create_symlink("../empty/real", f / "bin/tavrin");
       },
       ErrorCode::kRefused},
      {"folder link to outside",
       [this](const fs::path& f) { fs::create_directory_symlink(root_, f / "empty/out"); },
       ErrorCode::kRefused},
      {"fifo", [](const fs::path& f) { mkfifo((f / "empty/pipe").c_str(), 0644); },
       ErrorCode::kRefused},
      {"manifest missing", [](const fs::path& f) { fs::remove(f / kManifestFileName); },
       ErrorCode::kNotFound},
      {"signature of another key",
       [](const fs::path& f) {
         // A seed of 32 identical bytes signs the real manifest with a key other than the test
         // key. The signature is well formed, so only the key mismatch can make it fail.
         const auto other =
             platform::Ed25519Sign(ReadText(f / kManifestFileName), std::string(32, '\x07'));
         std::ofstream(f / kSignatureFileName, std::ios::binary | std::ios::trunc) << *other;
       },
       ErrorCode::kSignature},
  };
  // Each case first checks that the fresh, signed folder verifies, so any failure that follows
  // comes from its change alone.
  for (const auto& c : cases) {
    Populate();
    ASSERT_TRUE(Sign().ok()) << c.what;
    ASSERT_TRUE(VerifyBundleFolder(folder_, public_).ok()) << c.what;
    c.change(folder_);
    const auto verified = VerifyBundleFolder(folder_, public_);
    ASSERT_FALSE(verified.ok()) << c.what;
    EXPECT_EQ(verified.error().code, c.code) << c.what << ": " << verified.error().message;
  }
}

TEST_F(BundleFolder, SigningRefusesWhatCouldNotVerify) {
  // A symlink at the top of the folder must make signing refuse.
  fs::create_symlink("bin/tavrin", folder_ / "link");
  EXPECT_EQ(Sign().error().code, ErrorCode::kRefused);
  fs::remove(folder_ / "link");
  // A launch program that is not in the folder.
  EXPECT_EQ(SignBundleFolder(folder_, "tavrin", "4.15.0", "bin/missing", private_).error().code,
            ErrorCode::kInvalidInput);
  // A set-uid helper must make signing refuse as well. The final check shows that no refused
  // signing wrote a manifest.
  Write("bin/helper", "x", 0755);
  chmod((folder_ / "bin/helper").c_str(), 04755);
  EXPECT_EQ(Sign().error().code, ErrorCode::kRefused);
  EXPECT_FALSE(fs::exists(folder_ / kManifestFileName));
}

}  // namespace
}  // namespace tavrin
