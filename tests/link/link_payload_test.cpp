#include "link/link_payload.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/app_context.h"
#include "common/codecs.h"
#include "common/platform_constants.h"
#include "link/content_page.h"
#include "link/content_record.h"
#include "link/envelope.h"

namespace tavrin {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

TEST(LinkPayload, PercentDecode) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"%41", "A"},
      {"%2B%2f%3D", "+/="},
      {"a+b", "a+b"},  // '+' is not a blank here
      {"%20", " "},
      {"%00", std::string(1, '\0')},
      {"%C3%A9", "\xC3\xA9"},
      // Two characters are read like a hex stream extraction and both are
      // consumed, whatever was read.
      {"%4x", "\x04"},
      {"%4%41",
       "\x04"
       "41"},
      {"%1g", "\x01"},
      {"% 4x", "\x04x"},
      {"%\t4", "\x04"},
      {"%+f", "\x0f"},
      {"%-1", kReplacement},  // -1 gives byte 0xFF, not UTF-8 on its own
      // Nothing read: the '%' stays and decoding goes on after it.
      {"%zz", "%zz"},
      {"%g1", "%g1"},
      {"%  x", "%  x"},
      {"%-x", "%-x"},
      {"%%41", "%A"},
      // A hex extraction takes "0x" for the prefix of a number that never
      // comes: nothing is read, so no NUL byte slips into the link.
      {"%0x", "%0x"},
      {"%0X%41", "%0XA"},
      {"%-0x", std::string("\0x", 2)},
      {"%0g", std::string(1, '\0')},
      // Fewer than two characters after the '%'.
      {"%", "%"},
      {"%4", "%4"},
      {"ab%4", "ab%4"},
      {"%41%", "A%"},
      // Decoded bytes that are not UTF-8 are replaced.
      {"%E9t%E9", kReplacement + "t" + kReplacement},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentDecode(c.in), c.out) << c.in;
}

TEST(LinkPayload, SplitOnReadsLikeALineReader) {
  using Fields = std::vector<std::string>;
  const struct {
    std::string in;
    Fields out;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a:", {"a"}},
      {":", {""}},
      {"::", {"", ""}},
      {":a", {"", "a"}},
      {"a::b", {"a", "", "b"}},
      {"a:b:c:d", {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitOn(c.in, ':'), c.out) << c.in;
}

TEST(LinkPayload, PrepareLinkTextFindsThePayload) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"corvela:A:B:C", "A:B:C"},
      {"CorVELA:A:B:C", "A:B:C"},
      {"\"corvela:A:B:C\"", "A:B:C\""},  // everything before the prefix goes
      {"open corvela:A", "A"},
      {"corvela:corvela:A", "corvela:A"},  // only the first prefix is dropped
      {"A:B:C", "A:B:C"},
      {"xcorvelax:A", "xcorvelax:A"},
      {"corvela", "corvela"},
      {"corvela://A:B:C/", "A:B:C"},
      {"corvela:\\/A:B:C/\\\\", "A:B:C"},
      {"corvela:A/:B:C", "A/:B:C"},  // only the ends are trimmed
      {"corvela%3A%2F%2FA%2BB", "A+B"},
      {"corvela:a b", "a+b"},
      {"corvela:a%20b", "a+b"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareLinkText(c.in), c.out) << c.in;
}

TEST(LinkPayload, EnvelopeKeyIsTheStoredKeyAndIsWiped) {
  EXPECT_EQ(BuildEnvelopeKey().Bytes(), constants::kEnvelopeKey.Reveal());

  alignas(EnvelopeKey) unsigned char storage[sizeof(EnvelopeKey)];
  auto* key = new (storage) EnvelopeKey(BuildEnvelopeKey());
  ASSERT_EQ(key->Bytes().size(), 32u);
  key->~EnvelopeKey();
  for (unsigned char byte : storage) EXPECT_EQ(byte, 0);
}

// Three envelopes made with the real key, as the platform makes them.
struct Fields {
  std::string credential, contentLinkId, server;
};

std::string Seal(std::string_view plain, char ivSeed) {
  return EncryptEnvelope(plain, BuildEnvelopeKey().Bytes(), std::string(16, ivSeed));
}

// The Base64 of a JSON text holds '+' and '/' only where the text has '>',
// '~' or '?', so this envelope carries an extra (ignored) member with them.
std::string SealWithPlusAndSlash(std::string_view plain, char ivSeed) {
  nlohmann::json doc = nlohmann::json::parse(Base64Decode(Seal(plain, ivSeed)));
  doc["note"] = "???~~~>>>";
  return Base64Encode(doc.dump());
}

// What link parsing reports: empty on success, otherwise the reason.
std::string Outcome(std::string_view link, LinkPayload* payload = nullptr) {
  std::string reason;
  try {
    auto read = ReadLinkPayload(link, reason);
    if (!read) return reason;
    if (payload) *payload = *read;
    return "";
  } catch (...) {
    return link_reason::FromException(std::current_exception());
  }
}

// Escapes '+', '/', '=' and ':' as a browser does.
std::string BrowserEncoded(std::string_view text, bool lowerHex = false) {
  std::string out;
  for (char c : text) {
    if (c == '+' || c == '/' || c == '=' || c == ':') {
      out += '%';
      out += HexLower(std::string(1, c));
      if (!lowerHex) out.back() = static_cast<char>(std::toupper(out.back()));
    } else {
      out += c;
    }
  }
  return out;
}

TEST(LinkPayload, LinksAsBrowsersDeliverThemOpen) {
  const LinkPayload sent{"s3ss+on/id=&x", "48213", "https://platform.example/"};
  const std::string body = SealWithPlusAndSlash(sent.credential, 'a') + ":" +
                           SealWithPlusAndSlash(sent.contentLinkId, 'b') + ":" +
                           SealWithPlusAndSlash(sent.server, 'c');
  ASSERT_NE(body.find('+'), std::string::npos);
  ASSERT_NE(body.find('/'), std::string::npos);
  std::string blanks = body;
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
  const std::string empty = Seal("", 'd');
  const std::string foreign = EncryptEnvelope("4821", std::string(32, 'k'));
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
  for (const auto& cs : cases) EXPECT_EQ(Outcome(cs.link), cs.reason) << cs.link;
}

TEST(LinkPayload, ReasonTexts) {
  const auto reasonOf = [](auto error) {
    return link_reason::FromException(std::make_exception_ptr(error));
  };
  EXPECT_EQ(reasonOf(std::runtime_error("boom")), "exception_boom");
  EXPECT_EQ(reasonOf(std::bad_alloc()), "exception_std::bad_alloc");
  EXPECT_EQ(reasonOf(std::runtime_error("")), "unknown_exception");
  EXPECT_EQ(reasonOf(42), "unknown_exception");
  EXPECT_EQ(link_reason::FromException(nullptr), "unknown_exception");
  try {
    nlohmann::json().at(0);
  } catch (...) {
    EXPECT_EQ(link_reason::FromException(std::current_exception()),
              "exception_[json.exception.type_error.304] cannot use at() with null");
  }

  EXPECT_EQ(link_reason::ContentRequestFailed(""), "api_content_data_failed");
  EXPECT_EQ(link_reason::ContentRequestFailed("Link expired"), "server:Link expired");
}

TEST(LinkPayload, DirectLinks) {
  const struct {
    const char* id;
    bool direct;
  } cases[] = {
      {"http://videos.example/a", true},   {"https://videos.example/a", true},
      {"HTTPS://videos.example/a", false}, {"Http://videos.example/a", false},
      {" https://videos.example", false},  {"https:/videos.example", false},
      {"ftp://videos.example", false},     {"4821", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDirectLink(c.id), c.direct) << c.id;

  const ResolvedContent content = ResolveDirectLink("https://videos.example/a");
  EXPECT_EQ(content.contentUrl, "https://videos.example/a");
  EXPECT_EQ(content.contentType, "url_direct");
  EXPECT_EQ(content.watermarkText, "");
  EXPECT_FALSE(content.scriptUrl);
}

TEST(LinkPayload, ResolveContentRecord) {
  const std::string base = "https://platform.example";
  const std::string video = "https://youtu.be/abc123?t=5";
  const std::string normalized = NormalizeVideoServiceUrl(video, base);
  ASSERT_NE(normalized, video);
  const std::string pdf = "https://platform.example/f.pdf";
  const std::string meeting = "https://us02web.zoom.us/j/123";
  const std::string script = constants::kScriptUrlPrefix.Reveal();

  const struct {
    const char* what;
    ContentRecord record;
    std::string url, type;
    std::optional<std::string> scriptUrl;
  } cases[] = {
      {"pdf", {"pdf", pdf, "", "mark", 1}, pdf, "pdf", {}},
      {"video type",
       {"video", "https://cdn.example/v.mp4", "", "", 1},
       "https://cdn.example/v.mp4",
       "url_direct",
       {}},
      {"zoom type",
       {"zoom", "https://meet.example/1", "", "", 1},
       "https://meet.example/1",
       "url_direct",
       {}},
      {"zoom_url type", {"zoom_url", pdf, "", "", 1}, pdf, "url_direct", {}},
      {"type compared exactly", {"Video", pdf, "", "", 1}, pdf, "Video", {}},
      {"meeting url, any type", {"page", meeting, "", "", 1}, meeting, "url_direct", {}},
      {"video url wins over url",
       {"page", pdf, video, "", 7},
       normalized,
       "url_direct",
       script + "7"},
      {"negative script id", {"pdf", pdf, video, "", -3}, normalized, "url_direct", script + "-3"},
      {"other video url ignored",
       {"page", pdf, "https://cdn.example/v.mp4", "", 7},
       pdf,
       "page",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ResolvedContent content = ResolveContentRecord(c.record, base);
    EXPECT_EQ(content.contentUrl, c.url);
    EXPECT_EQ(content.contentType, c.type);
    EXPECT_EQ(content.watermarkText, c.record.watermarkText);
    EXPECT_EQ(content.scriptUrl, c.scriptUrl);
  }
}

TEST(LinkPayload, ScriptUrl) {
  const std::string prefix = constants::kScriptUrlPrefix.Reveal();
  EXPECT_EQ(BuildScriptUrl(1), prefix + "1");
  EXPECT_EQ(BuildScriptUrl(0), prefix + "0");
  EXPECT_EQ(BuildScriptUrl(INT32_MIN), prefix + "-2147483648");
}

TEST(LinkPayload, StoreResolvedContentLeavesTheScriptAlone) {
  AppContext& context = AppContext::Instance();
  context.directPageScript = "kept";
  StoreResolvedContent({"https://platform.example/f.pdf", "pdf", "mark", "unused"}, context);
  EXPECT_EQ(context.contentUrl, "https://platform.example/f.pdf");
  EXPECT_EQ(context.contentType, "pdf");
  EXPECT_EQ(context.watermarkText, "mark");
  EXPECT_EQ(context.directPageScript, "kept");
  context.contentUrl = context.contentType = context.watermarkText = context.directPageScript = "";
}

}  // namespace
}  // namespace tavrin
