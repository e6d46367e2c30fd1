// Published vectors (FIPS 180-2, RFC 4231, NIST SP 800-38A), so that both
// systems' implementations answer the same.
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/codecs.h"

namespace tavrin::platform {
namespace {

// Turns pairs of hex digits into bytes, so "0a0b" becomes two bytes; an odd last digit is dropped
// because the loop needs both digits of a pair.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

TEST(Crypto, Sha256Vectors) {
  EXPECT_EQ(HexLower(Sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(HexLower(Sha256("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Crypto, HmacSha256Vectors) {
  // value_or("") turns a failed HMAC into an empty hex string, which can never equal a 64-digit
  // digest, so a failure still fails the check.
  EXPECT_EQ(HexLower(HmacSha256Bytes("Hi There", std::string(20, '\x0b')).value_or("")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(HexLower(HmacSha256Bytes("what do ya want for nothing?", "Jefe").value_or("")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A key longer than the hash block is hashed first.
  EXPECT_EQ(HexLower(HmacSha256Bytes("Test Using Larger Than Block-Size Key - Hash Key First",
                                     std::string(131, '\xaa'))
                         .value_or("")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// AES-256-CBC, SP 800-38A F.2.5/F.2.6.
const std::string kKey =
    FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::string kIv = FromHex("000102030405060708090a0b0c0d0e0f");
const std::string kPlain = FromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::string kCipher = FromHex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

// The cipher text is compared as hex so that a mismatch prints readably.
TEST(Crypto, AesCbcMatchesTheVectorAndRoundTrips) {
  auto cipher = AesCbcEncryptBytes(kPlain, kKey, kIv);
  ASSERT_TRUE(cipher);
  // Whole blocks in: the vector, then one block of padding.
  ASSERT_EQ(cipher->size(), kPlain.size() + 16);
  // Only the vector's length is compared: the encryptor adds a whole block of padding after it,
  // which the vector does not have.
  EXPECT_EQ(HexLower(cipher->substr(0, kCipher.size())), HexLower(kCipher));
  EXPECT_EQ(AesCbcDecryptBytes(*cipher, kKey, kIv).value_or(""), kPlain);

  // Lengths 0, 1 and 31 exercise padding of a full block, of fifteen bytes and of one byte, giving
  // sealed sizes of 16, 16 and 32.
  for (const std::string& plain : {std::string(), std::string("x"), std::string(31, 'y')}) {
    auto sealed = AesCbcEncryptBytes(plain, kKey, kIv);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size() % 16, 0u);
    // The fallback is "-", not "", because the empty plain text would otherwise match a failed
    // decryption.
    EXPECT_EQ(AesCbcDecryptBytes(*sealed, kKey, kIv).value_or("-"), plain) << plain.size();
  }
}

// Each failure reports the step it stopped at. A short IV and a length that is not whole blocks
// are refused at the size query, before any key is made. A 20-byte key fits no AES key size, so it
// stops when the key is generated. The padding problems only show after decryption.
TEST(Crypto, AesCbcFailuresNameTheirStage) {
  struct Case {
    const char* what;
    std::string cipher, key, iv;
    AesStage stage;
  };
  const Case cases[] = {
      // The vector's last block ends in 0x10 after other bytes: not padding,
      // which a provider that checks no padding would let through.
      {"bad padding", kCipher, kKey, kIv, AesStage::kDecrypt},
      {"wrong key", kCipher, std::string(32, 'k'), kIv, AesStage::kDecrypt},
      {"short IV", kCipher, kKey, kIv.substr(0, 8), AesStage::kSizeQuery},
      {"not whole blocks", kCipher.substr(0, 20), kKey, kIv, AesStage::kSizeQuery},
      {"key of no AES size", kCipher, kKey.substr(0, 20), kIv, AesStage::kGenerateKey},
  };
  for (const Case& c : cases) {
    auto plain = AesCbcDecryptBytes(c.cipher, c.key, c.iv);
    ASSERT_FALSE(plain) << c.what;
    // error() here holds the AesStage itself, not an error object.
    EXPECT_EQ(plain.error(), c.stage) << c.what;
  }
}

// A P-256 certificate for pins.example and the pin of its key
// (openssl x509 -pubkey | openssl pkey -pubin -outform der | sha256 | base64).
constexpr char kCertificateBase64[] =
    "MIIBgzCCASmgAwIBAgIUJU0QNszaFj8QhHx66i2L1KLSffkwCgYIKoZIzj0EAwIw"
    "FzEVMBMGA1UEAwwMcGlucy5leGFtcGxlMB4XDTI2MTIxMzE1MzQwOFoXDTM2MTIx"
    "MDE1MzQwOFowFzEVMBMGA1UEAwwMcGlucy5leGFtcGxlMFkwEwYHKoZIzj0CAQYI"
    "KoZIzj0DAQcDQgAEbAy8XjPeem2SzWMAcNwub/xmKzEMNKPo4FTkA9nKVo3IvZg7"
    "gR1fmEqZKBSODrl7EYfJkK90Lg7st0UreD9nvKNTMFEwHQYDVR0OBBYEFLah3t7x"
    "HKrOvuCn7x3MZHpmIxk4MB8GA1UdIwQYMBaAFLah3t7xHKrOvuCn7x3MZHpmIxk4"
    "MA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIhAMJTXgJjJ+iWfEWY"
    "B+js9dzMSzWf5pvkNpRaId9V+3rXAiBVgdc/wx3+p8hcehwOROOLD8xY9P2FkzQT"
    "umYlG4L60Q==";
constexpr char kPublicKeyInfoBase64[] =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEbAy8XjPeem2SzWMAcNwub/xmKzEMNKPo4FTkA9nKVo3IvZg7gR1fmEqZ"
    "KBSODrl7EYfJkK90Lg7st0UreD9nvA==";
// Base64 of the SHA-256 of the DER public key info above, which is the form both functions return.
constexpr char kPin[] = "2tVm8ZauIc2RDBtIcttkcwkX6ZForrA20b9CPjPP7I4=";

TEST(Crypto, PinsOfAKeyAndOfItsCertificate) {
  EXPECT_EQ(PinOfPublicKeyInfo(Base64Decode(kPublicKeyInfoBase64)), kPin);
  // The certificate's key info is the same DER as kPublicKeyInfoBase64, so pinning it through the
  // certificate must give the same pin.
  EXPECT_EQ(SpkiPinOfCertificate(Base64Decode(kCertificateBase64)), kPin);
  // Input that does not parse gives an empty pin rather than a failure.
  EXPECT_EQ(SpkiPinOfCertificate("not a certificate"), "");
}

TEST(Crypto, RandomBytesDiffer) {
  const std::string first = RandomBytes(32);
  ASSERT_EQ(first.size(), 32u);
  // Two 32-byte draws should differ; a chance match of 256 bits is not a practical concern.
  EXPECT_NE(first, RandomBytes(32));
}

TEST(Crypto, Sha256OfFile) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("tavrin-crypto-" + HexLower(RandomBytes(8)));
  std::filesystem::create_directories(folder);
  const std::string content(200 * 1024, 'z');  // more than one read
  std::ofstream(folder / "file", std::ios::binary) << content;

  // Sha256OfFile's digest is compared with Sha256 of the same bytes held in memory.
  EXPECT_EQ(Sha256OfFile((folder / "file").string()).value_or(""), Sha256(content));
  auto missing = Sha256OfFile((folder / "missing").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::kNotFound);
  // A folder exists but cannot be hashed as a file, so its error must differ from the missing
  // file's kNotFound.
  auto folder_digest = Sha256OfFile(folder.string());
  ASSERT_FALSE(folder_digest);
  EXPECT_NE(folder_digest.error().code, ErrorCode::kNotFound);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavrin::platform
