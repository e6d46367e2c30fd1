/*
 * Checks the AES envelope format from both sides. An envelope is the Base64 of a JSON object whose
 * iv and value members are Base64 texts of a 16-byte IV and of AES-256-CBC ciphertext. Its mac
 * member is optional: a hex HMAC-SHA256 over the iv text followed by the value text, keyed with
 * the same 32-byte key. Vectors made by the openssl tool confirm the format independently.
 * Hand-built JSON documents then fix which tag, key, IV and type errors are reported, and that the
 * tag is checked before decryption.
 */
#include "link/envelope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "common/codecs.h"

namespace tavrin {
namespace {

using Json = nlohmann::json;

// DecryptEnvelope's exact error texts; the tests compare whole strings, so any change in wording
// breaks them.
const std::string kMacFailure = "MAC verification failed \xE2\x80\x94 data may be tampered";
const std::string kParseFailure = "Failed to parse AES envelope JSON";

std::string FromHex(std::string_view hex) {
  std::string out;
  // Reads two hex digits per byte; the i + 1 bound drops a lone trailing digit, so "f0e" gives the
  // single byte 0xF0.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// 0x00, 0x01, ... as a key or IV.
std::string Counting(std::size_t size, int start = 0) {
  std::string out;
  // Byte i is start + i, so Counting(32, 0x40) gives 0x40 through 0x5F, and Counting(32, 1)
  // differs from Counting(32) in every byte.
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>(start + static_cast<int>(i));
  return out;
}

// Runs the openssl command-line tool with `input` on standard input, so that
// test vectors come from an implementation other than ours. Nothing when the
// tool is missing or fails.
std::optional<std::string> OpenSsl(const std::string& args, std::string_view input) {
  char path[] = "/tmp/tavrin-envelope-XXXXXX";
  // mkstemp replaces the X's with a unique name and creates the file. Only the name is kept,
  // because the input goes in through a stream and reaches the tool by shell redirection.
  const int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  close(fd);
  std::ofstream(path, std::ios::binary)
      .write(input.data(), static_cast<std::streamsize>(input.size()));
  // Standard error is discarded so that the tool's complaints never mix with the output read
  // through the pipe.
  const std::string command = "openssl " + args + " < " + path + " 2>/dev/null";
  std::optional<std::string> output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    // Output counts only when the command exits with status zero, so a failing run yields nothing
    // even if it printed part of a result.
    if (pclose(pipe) == 0) output = std::move(text);
  }
  // The temporary file is removed whether or not the command succeeded.
  std::filesystem::remove(path);
  return output;
}

// Wraps an altered member set exactly as a real envelope is wrapped, so DecryptEnvelope sees only
// the change under test.
std::string Envelope(const Json& doc) {
  return Base64Encode(doc.dump());
}

// The members of an envelope made by EncryptEnvelope.
Json Members(std::string_view envelope) {
  return Json::parse(Base64Decode(envelope));
}

// The value of a result that must have one; otherwise a text that names the
// error, so the comparison fails with it.
std::string Opened(const Result<std::string>& result) {
  // Printing the error text instead of a fixed marker makes an unexpected failure show its reason
  // in the comparison output.
  return result ? *result : "(error: " + result.error().message + ")";
}

// The message of a result that must fail.
std::string FailureText(const Result<std::string>& result) {
  return result ? "(no error)" : result.error().message;
}

TEST(Envelope, HmacSha256MatchesPublishedVectors) {
  // RFC 4231 test cases 1, 2 and 6 (a key longer than the block).
  const struct {
    std::string key, data, hex;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  // HmacSha256 returns raw bytes, so they are hex-encoded before being compared with the expected
  // digest.
  for (const auto& c : cases)
    EXPECT_EQ(HexLower(Opened(HmacSha256(c.data, c.key))), c.hex) << c.data;
}

TEST(Envelope, OpensEnvelopesBuiltWithOpenSsl) {
  // 32 bytes select AES-256, and the same bytes key the HMAC, since keyHex is passed to both
  // openssl commands.
  const std::string key = Counting(32, 0x40);
  const std::string keyHex = HexLower(key);
  const std::string iv = FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
  // The empty text still becomes one full block of padding, and the last text is multibyte UTF-8
  // spanning several blocks.
  const std::string plaintexts[] = {
      "",
      "x",
      "0123456789abcdef",  // a whole block: padding adds a full block
      "platform.example/a?b=c&d=e+f",
      "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xe2\x80\x94 " + std::string(70, 'z'),
  };
  for (const std::string& plain : plaintexts) {
    SCOPED_TRACE(plain);
    // -A keeps the Base64 on one line, so the texts can be concatenated and embedded in JSON
    // without line breaks.
    const auto ivText = OpenSsl("base64 -A", iv);
    // The first call doubles as a probe: without the tool the test is skipped rather than failed.
    if (!ivText) GTEST_SKIP() << "openssl command-line tool not available";
    const auto valueText =
        OpenSsl("enc -aes-256-cbc -K " + keyHex + " -iv " + HexLower(iv) + " -a -A", plain);
    // The tag is taken over the two Base64 texts, not the decoded bytes. -r prints the digest
    // followed by a space and more text, hence the cut at the first space below.
    const auto macLine =
        OpenSsl("dgst -sha256 -mac HMAC -macopt hexkey:" + keyHex + " -r", *ivText + *valueText);
    ASSERT_TRUE(valueText && macLine);
    const std::string mac = macLine->substr(0, macLine->find(' '));
    // 64 hex digits are the 32 bytes of a SHA-256 digest.
    ASSERT_EQ(mac.size(), 64u);

    // Built by string concatenation rather than through the JSON library, so the decoder meets a
    // document its own serializer did not write.
    const std::string json =
        R"({"iv":")" + *ivText + R"(","value":")" + *valueText + R"(","mac":")" + mac + R"("})";
    const auto envelope = OpenSsl("base64 -A", json);
    ASSERT_TRUE(envelope);
    // Every layer of this envelope, from IV to outer Base64, comes from openssl.
    EXPECT_EQ(Opened(DecryptEnvelope(*envelope, key)), plain);

    // Our producer gives the same members for the same IV.
    const Json ours = Members(Opened(EncryptEnvelope(plain, key, iv)));
    // Parsed objects are compared, so member order and spacing in our output do not matter; only
    // the three texts must agree.
    EXPECT_EQ(ours, Json({{"iv", *ivText}, {"value", *valueText}, {"mac", mac}}));
  }
}

TEST(Envelope, EncryptEnvelopeDrawsAFreshIv) {
  const std::string key = Counting(32);
  // Without an IV argument each call draws its own IV, so two envelopes of the same text differ
  // while both still open.
  const std::string a = Opened(EncryptEnvelope("same text", key));
  const std::string b = Opened(EncryptEnvelope("same text", key));
  EXPECT_NE(a, b);
  EXPECT_EQ(Opened(DecryptEnvelope(a, key)), "same text");
  EXPECT_EQ(Opened(DecryptEnvelope(b, key)), "same text");
  const Json members = Members(a);
  // Exactly iv, value and mac; the producer writes no further members.
  EXPECT_EQ(members.size(), 3u);
  EXPECT_EQ(Base64Decode(members["iv"].get<std::string>()).size(), 16u);
  // The producer writes the tag in lower-case hex only, although the reader also accepts upper
  // case.
  EXPECT_EQ(members["mac"].get<std::string>().find_first_not_of("0123456789abcdef"),
            std::string::npos);
}

TEST(Envelope, TagRules) {
  const std::string key = Counting(32);
  const Json good = Members(Opened(EncryptEnvelope("payload", key, Counting(16, 0x10))));
  const std::string iv = good["iv"], value = good["value"], mac = good["mac"];
  // 16 bytes encode to 24 Base64 characters ending in "==", which the unpadded variant strips
  // while keeping the same decoded bytes.
  ASSERT_TRUE(iv.ends_with("=="));
  std::string upper = mac;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string flipped = mac;
  // Toggling the character this way always changes exactly one hex digit of the tag.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  const std::string unpadded = iv.substr(0, iv.size() - 2);  // same 16 bytes
  const std::string overBytes =
      HexLower(Opened(HmacSha256(Base64Decode(iv) + Base64Decode(value), key)));

  const struct {
    const char* what;
    Json doc;
    bool opens;
  } cases[] = {
      {"no tag", {{"iv", iv}, {"value", value}}, true},
      {"empty tag", {{"iv", iv}, {"value", value}, {"mac", ""}}, true},
      {"upper-case tag", {{"iv", iv}, {"value", value}, {"mac", upper}}, true},
      {"extra member", {{"iv", iv}, {"value", value}, {"mac", mac}, {"tag", "x"}}, true},
      {"trailing character", {{"iv", iv}, {"value", value}, {"mac", mac + "0"}}, false},
      {"one character short", {{"iv", iv}, {"value", value}, {"mac", mac.substr(1)}}, false},
      {"one digit changed", {{"iv", iv}, {"value", value}, {"mac", flipped}}, false},
      {"tag over decoded bytes", {{"iv", iv}, {"value", value}, {"mac", overBytes}}, false},
      {"iv re-encoded without padding", {{"iv", unpadded}, {"value", value}, {"mac", mac}}, false},
      {"iv re-encoded, no tag", {{"iv", unpadded}, {"value", value}}, true},
  };
  // A missing or empty tag skips verification, and upper-case hex compares equal. A tag of the
  // wrong length or with one changed digit fails with the MAC message. An IV text that differs
  // from the one the tag covered also fails, even when it decodes to the same 16 bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.opens) {
      EXPECT_EQ(Opened(DecryptEnvelope(Envelope(c.doc), key)), "payload");
    } else {
      EXPECT_EQ(FailureText(DecryptEnvelope(Envelope(c.doc), key)), kMacFailure);
    }
  }
}

TEST(Envelope, DecryptionFailures) {
  const std::string key = Counting(32);
  const std::string wrongKey = Counting(32, 1);
  const Json good = Members(Opened(EncryptEnvelope("payload", key, Counting(16, 0x10))));
  const std::string iv = good["iv"], value = good["value"], mac = good["mac"];
  // An 8-byte IV, half the AES block, which decryption rejects while sizing its output.
  const std::string shortIv = Base64Encode(Counting(8));
  // A tag that matches the short IV text, so the IV failure is reached after a passing tag check.
  const std::string shortIvMac = HexLower(Opened(HmacSha256(shortIv + value, key)));

  const struct {
    const char* what;
    Json doc;
    std::string key, error;
  } cases[] = {
      // A tag made with the right key stops a wrong key before decryption.
      {"wrong key, tag", good, wrongKey, kMacFailure},
      {"wrong key, no tag", {{"iv", iv}, {"value", value}}, wrongKey, "BCryptDecrypt failed"},
      {"short iv", {{"iv", shortIv}, {"value", value}}, key, "BCryptDecrypt (size query) failed"},
      {"short iv, valid tag",
       {{"iv", shortIv}, {"value", value}, {"mac", shortIvMac}},
       key,
       "BCryptDecrypt (size query) failed"},
      // The tag is checked first, so a bad IV with a bad tag reports the tag.
      {"short iv, old tag", {{"iv", shortIv}, {"value", value}, {"mac", mac}}, key, kMacFailure},
      {"20-byte key",
       {{"iv", iv}, {"value", value}},
       Counting(20),
       "BCryptGenerateSymmetricKey failed"},
  };
  // The reported step is the tag check when a tag is present and wrong, otherwise the decryption
  // or key-creation step; 20 bytes is not an AES key size.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FailureText(DecryptEnvelope(Envelope(c.doc), c.key)), c.error);
  }
}

TEST(Envelope, TextThatIsNotAJsonDocument) {
  const std::string key = Counting(32);
  const std::string envelope = Opened(EncryptEnvelope("payload", key));
  const std::string broken = envelope.substr(0, 40) + "\n" + envelope.substr(40);
  const std::string texts[] = {
      broken,  // decoding stops at the line break; the JSON is cut short
      "",
      "%%%%",
      Base64Encode(R"({"iv":"AAAA","value":"AAAA")"),
      Base64Encode("{\"iv\":\"\xff\",\"value\":\"\"}"),  // not UTF-8
  };
  // Every broken outer layer (Base64 cut at a line break, empty or non-Base64 text, unterminated
  // JSON, JSON that is not UTF-8) collapses into the one parse message.
  for (const std::string& text : texts) {
    EXPECT_EQ(FailureText(DecryptEnvelope(text, key)), kParseFailure) << text;
  }
}

TEST(Envelope, JsonTypeErrorsKeepTheLibrarysText) {
  const std::string key = Counting(32);
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"([1, 2])", "cannot use operator[] with a string argument with array"},
      {R"("text")", "cannot use operator[] with a string argument with string"},
      {R"(null)", "type must be string, but is null"},
      {R"({"value": "AAAA"})", "type must be string, but is null"},
      {R"({"iv": 16, "value": "AAAA"})", "type must be string, but is number"},
      {R"({"iv": "AAAA"})", "type must be string, but is null"},
      {R"({"iv": "AAAA", "value": ["AAAA"]})", "type must be string, but is array"},
      {R"({"iv": "AAAA", "value": "AAAA", "mac": null})", "type must be string, but is null"},
      {R"({"iv": "AAAA", "value": "AAAA", "mac": 0})", "type must be string, but is number"},
  };
  // These texts are valid JSON of the wrong shape, so the library's own type_error text comes back
  // with kInvalidInput rather than the parse message. A missing iv or value reads as null. A mac
  // that is present must be a string, although an absent one is allowed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Result<std::string> opened = DecryptEnvelope(Base64Encode(c.json), key);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, ErrorCode::kInvalidInput);
    EXPECT_TRUE(opened.error().message.starts_with("[json.exception.type_error."))
        << opened.error().message;
    EXPECT_NE(opened.error().message.find(c.message), std::string::npos) << opened.error().message;
  }
}

}  // namespace
}  // namespace tavrin
