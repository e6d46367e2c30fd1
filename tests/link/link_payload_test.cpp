/*
 * Exercises the reading of a "corvela" link into a LinkPayload. The link text is cleaned of
 * scheme, quotes, slashes, percent escapes and blanks, then split on ':' into three envelopes.
 * Each envelope is opened with the built-in envelope key into credential, content link id and
 * server. Every failure comes back as a LinkFailure whose LinkFailureReason text names the step:
 * too few fields, a field that opens to nothing, or an exception's message. The last test fixes
 * how thrown exceptions and failed content requests map to those reasons.
 */
#include "link/link_payload.h"

#include <gtest/gtest.h>

#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/codecs.h"
#include "common/mivora_constants.h"
#include "link/envelope.h"
#include "link/envelope_key.h"

namespace tavrin {
namespace {

TEST(LinkPayload, EnvelopeKeyIsTheStoredKeyAndIsWiped) {
  // The key built at run time must equal the stored constant byte for byte.
  EXPECT_EQ(BuildEnvelopeKey().Bytes(), constants::kEnvelopeKey.Reveal());

  alignas(EnvelopeKey) unsigned char storage[sizeof(EnvelopeKey)];
  // Placement new into a local buffer keeps the object's bytes readable after its destructor has
  // run.
  auto* key = new (storage) EnvelopeKey(BuildEnvelopeKey());
  ASSERT_EQ(key->Bytes().size(), 32u);
  key->~EnvelopeKey();
  // Every byte of the object's footprint must be zero, so the destructor wipes all of it, not only
  // the key bytes.
  for (unsigned char byte : storage) EXPECT_EQ(byte, 0);
}

// Three envelopes made with the real key, as the platform makes them.
struct Fields {
  std::string credential, contentLinkId, server;
};

std::string Sealed(const Result<std::string>& envelope) {
  // EXPECT rather than ASSERT: the failure is recorded and an empty text returned, so a
  // value-returning helper can still return.
  EXPECT_TRUE(envelope) << envelope.error().message;
  return envelope ? *envelope : std::string();
}

std::string Seal(std::string_view plain, char ivSeed) {
  // Sixteen copies of one character form the IV, giving each field a distinct envelope that
  // repeats from run to run.
  return Sealed(EncryptEnvelope(plain, BuildEnvelopeKey().Bytes(), std::string(16, ivSeed)));
}

// The Base64 of a JSON text holds '+' and '/' only where the text has '>',
// '~' or '?', so this envelope carries an extra (ignored) member with them.
std::string SealWithPlusAndSlash(std::string_view plain, char ivSeed) {
  nlohmann::json doc = nlohmann::json::parse(Base64Decode(Seal(plain, ivSeed)));
  // Allowed because the reader ignores extra members and the tag covers only iv and value; any
  // member reordering by dump() is harmless too.
  doc["note"] = "???~~~>>>";
  return Base64Encode(doc.dump());
}

// What link parsing reports: empty on success, otherwise the reason.
std::string Outcome(std::string_view link, LinkPayload* payload = nullptr) {
  // The scheme is passed without its colon, and it matches in any letter case, as the CORVELA link
  // below shows.
  const LinkResult<LinkPayload> read = ReadLinkPayload(link, "corvela");
  if (!read) return LinkFailureReason(read.error());
  // The payload is written only on success, so a failing link leaves the caller's object
  // untouched.
  if (payload) *payload = *read;
  return "";
}

// Escapes '+', '/', '=' and ':' as a browser does.
std::string BrowserEncoded(std::string_view text, bool lowerHex = false) {
  std::string out;
  for (char c : text) {
    if (c == '+' || c == '/' || c == '=' || c == ':') {
      out += '%';
      out += HexLower(std::string(1, c));
      // For these four characters only the second hex digit can be a letter, so upper-casing the
      // last character is enough: ':' becomes "%3A", or "%3a" with lowerHex.
      if (!lowerHex) out.back() = static_cast<char>(std::toupper(out.back()));
    } else {
      out += c;
    }
  }
  return out;
}

TEST(LinkPayload, LinksAsBrowsersDeliverThemOpen) {
  // The credential holds '+', '/', '=' and '&', so any decoding wrongly applied after decryption
  // would alter it.
  const LinkPayload sent{"s3ss+on/id=&x", "48213", "https://platform.example/"};
  const std::string body = SealWithPlusAndSlash(sent.credential, 'a') + ":" +
                           SealWithPlusAndSlash(sent.contentLinkId, 'b') + ":" +
                           SealWithPlusAndSlash(sent.server, 'c');
  // Both characters must occur, or the blank and percent-escaped variants would exercise nothing.
  ASSERT_NE(body.find('+'), std::string::npos);
  ASSERT_NE(body.find('/'), std::string::npos);
  std::string blanks = body;
  // Each '+' becomes a blank, as some launchers deliver links; reading turns blanks back into '+'.
  for (char& c : blanks) c = c == '+' ? ' ' : c;

  const std::string links[] = {
      "corvela:" + body,
      "CORVELA:" + body,
      "\"corvela:" + body + "\"",
      "corvela://" + body + "/",
      "corvela:\\\\" + body + "\\/",
      BrowserEncoded("corvela:" + body),
      BrowserEncoded("corvela://" + body + "/", true),
      "corvela:" + blanks,
      "corvela:" + body + ":ignored:fields",
  };
  // Every variant, with its quotes, slashes, escapes, blanks or extra fields, must give back
  // exactly the values sent.
  for (const std::string& link : links) {
    LinkPayload got;
    EXPECT_EQ(Outcome(link, &got), "") << link;
    EXPECT_EQ(got.credential, sent.credential);
    EXPECT_EQ(got.contentLinkId, sent.contentLinkId);
    EXPECT_EQ(got.server, sent.server);
  }
}

TEST(LinkPayload, FailureReasons) {
  const std::string a = Seal("credential", 'a'), b = Seal("4821", 'b'), c = Seal("server", 'c');
  // An envelope that opens to the empty text, which is rejected as a failure of its own.
  const std::string empty = Seal("", 'd');
  // A valid envelope under another key, so the real key's tag check fails on it.
  const std::string foreign = Sealed(EncryptEnvelope("4821", std::string(32, 'k')));
  const std::string tampered =
      "exception_MAC verification failed \xE2\x80\x94 data may be tampered";
  const std::string unparsable = "exception_Failed to parse AES envelope JSON";

  const struct {
    std::string link, reason;
  } cases[] = {
      {"corvela:", "split_failed_parts_0"},
      {"corvela:///", "split_failed_parts_0"},
      {"", "split_failed_parts_0"},
      {"corvela:" + a, "split_failed_parts_1"},
      {"corvela:" + a + ":" + b, "split_failed_parts_2"},
      {"corvela:" + a + ":" + b + ":", "split_failed_parts_2"},
      {"corvela:::", "split_failed_parts_2"},
      {"corvela:" + empty + ":" + b + ":" + c, "decrypt_failed_empty_strings"},
      {"corvela:" + a + ":" + b + ":" + empty, "decrypt_failed_empty_strings"},
      {"corvela:" + a + "::" + c, unparsable},
      {"corvela:" + a + ":" + foreign + ":" + c, tampered},
      // Fields are opened in order; the first failure is the one reported.
      {"corvela:%%:" + foreign + ":" + c, unparsable},
      {"corvela:" + a + ":" + b + ":" + c, ""},
  };
  // Fewer than three fields reports the count. A trailing empty field after the last ':' is not
  // counted, and "corvela:::" keeps two fields once the prefix and its colon are gone. Envelope
  // errors come back as "exception_" followed by the envelope message.
  for (const auto& cs : cases) EXPECT_EQ(Outcome(cs.link), cs.reason) << cs.link;
}

TEST(LinkFailure, ReasonTexts) {
  const auto reasonOf = [](auto error) {
    // Wraps any thrown value in an exception_ptr, the form FailureOfException takes.
    return LinkFailureReason(FailureOfException(std::make_exception_ptr(error)));
  };
  EXPECT_EQ(reasonOf(std::runtime_error("boom")), "exception_boom");
  EXPECT_EQ(reasonOf(std::bad_alloc()), "exception_std::bad_alloc");
  // A standard exception with an empty message, a thrown non-exception value and a null pointer
  // all fall back to unknown_exception.
  EXPECT_EQ(reasonOf(std::runtime_error("")), "unknown_exception");
  EXPECT_EQ(reasonOf(42), "unknown_exception");
  EXPECT_EQ(LinkFailureReason(FailureOfException(nullptr)), "unknown_exception");
  try {
    // at() on a null JSON value throws a type_error, and its full text, code number included,
    // becomes the reason.
    nlohmann::json().at(0);
  } catch (...) {
    EXPECT_EQ(LinkFailureReason(FailureOfException(std::current_exception())),
              "exception_[json.exception.type_error.304] cannot use at() with null");
  }

  // A failed content request: the platform's text for the user, interception
  // as it is, anything else without a text.
  const struct {
    Error error;
    LinkFailureKind kind;
    std::string reason;
  } requests[] = {
      {{ErrorCode::kHttpStatus, ""}, LinkFailureKind::kContentRequest, "api_content_data_failed"},
      {{ErrorCode::kHttpStatus, "Link expired"},
       LinkFailureKind::kMivoraMessage,
       "server:Link expired"},
      {{ErrorCode::kUnavailable, "Receive failed: 28"},
       LinkFailureKind::kMivoraMessage,
       "server:Receive failed: 28"},
      {{ErrorCode::kInvalidInput, "the answer is not a content record"},
       LinkFailureKind::kContentRequest,
       "api_content_data_failed"},
      {{ErrorCode::kInternal, "Session open failed"},
       LinkFailureKind::kContentRequest,
       "api_content_data_failed"},
      {{ErrorCode::kPinMismatch, "SSL_learn.mivora.example"},
       LinkFailureKind::kIntercepted,
       "SSL_learn.mivora.example"},
  };
  // An HTTP status with a message, or an unavailable transport, shows its text after "server:". A
  // pin mismatch keeps its text unprefixed. Other codes, and a status with no message, give the
  // fixed content-request reason.
  for (const auto& c : requests) {
    const LinkFailure failure = ContentRequestFailure(c.error);
    EXPECT_EQ(failure.kind, c.kind) << c.error.message;
    EXPECT_EQ(LinkFailureReason(failure), c.reason);
  }
}

}  // namespace
}  // namespace tavrin
