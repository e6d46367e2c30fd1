/*
 * Checks the diagnostic code and the page that shows it. BuildDiagnosticPlainText lays out a
 * pipe-separated record. BuildDiagnosticCode turns that record into a printable code,
 * DecodeDiagnosticCode gives the plain text back, and ParseDiagnosticText splits it into time,
 * device field and reason, so the round trip runs build, decode, parse. BuildDiagnosticPage wraps
 * the title, both messages and the code in an HTML page, and the tests check the order of its
 * pieces and how it escapes the code.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "diag/diagnostic_code.h"
#include "diag/diagnostic_page.h"

namespace tavrin {
namespace {

// Traced on the empty record: ERRDIAG| is 8 bytes, v1| is 3, ts=1700000000| is 14, mk=| is 4,
// reason=| is 8 and END is 3, which adds up to 40.
constexpr std::int64_t kTs = 1700000000;  // ten digits: the plain text is 40 bytes + mk + reason

TEST(DiagnosticCode, PlainTextLayout) {
  EXPECT_EQ(BuildDiagnosticPlainText("api_content_data_failed", "QUJD", kTs),
            "ERRDIAG|v1|ts=1700000000|mk=QUJD|reason=api_content_data_failed|END");
  EXPECT_EQ(BuildDiagnosticPlainText("", "", kTs), "ERRDIAG|v1|ts=1700000000|mk=|reason=|END");
}

TEST(DiagnosticCode, MatchesAnIndependentlyComputedCode) {
  // Computed with a separate script: XOR with "INNGMW-UMLNVXD!N", then Base64.
  EXPECT_EQ(BuildDiagnosticCode("a|b", "QUJD", kTs),
            "DBwcAwQWaik7fTIiK3kQeXl+fnd9Zx1lMSElawkRawo1PCsmPjhDaCwwLCodCmU=");
}

// XOR keeps the length, so 40 + 8 = 48 plain bytes make 16 whole groups of three, which gives 64
// characters and no '='. One more byte leaves a group of one, which gives 17 × 4 = 68 characters
// ending in two '=' signs.
TEST(DiagnosticCode, PaddingFollowsThePlainLength) {
  const std::string code48 = BuildDiagnosticCode("abcdefgh", "", kTs);  // 48 bytes
  EXPECT_EQ(code48.size(), 64u);
  EXPECT_EQ(code48.find('='), std::string::npos);
  const std::string code49 = BuildDiagnosticCode("abcdefghi", "", kTs);  // 49 bytes
  EXPECT_EQ(code49.size(), 68u);
  EXPECT_TRUE(code49.ends_with("=="));
}

TEST(DiagnosticCode, RoundTrip) {
  const struct {
    std::string reason;
    std::string mk;
    std::int64_t ts;
  } cases[] = {
      {"split_failed_parts_2", "SW50ZWwgQ1BVIDEyMzQ=", kTs},
      {"", "", 0},
      {"exception_[json.exception.type_error.302] x|y|END", "QUJD", kTs},  // "|" and "|END" inside
      {"\xD8\xAE\xD8\xB7\xD8\xA3", "QUJD", -5},                            // UTF-8, negative time
  };
  // The code is decoded with leading spaces and a trailing CRLF around it, so decoding must ignore
  // them. The reason may hold '|' and even '|END', and the parse must still give back the whole
  // reason, a negative time and UTF-8 text unchanged.
  for (const auto& c : cases) {
    const std::string code = BuildDiagnosticCode(c.reason, c.mk, c.ts);
    const std::string plain = DecodeDiagnosticCode("  " + code + "\r\n");
    EXPECT_EQ(plain, BuildDiagnosticPlainText(c.reason, c.mk, c.ts));
    const auto record = ParseDiagnosticText(plain);
    ASSERT_TRUE(record.has_value()) << plain;
    EXPECT_EQ(record->ts, c.ts);
    EXPECT_EQ(record->mk, c.mk);
    EXPECT_EQ(record->reason, c.reason);
  }
}

// Each text breaks one rule of the layout. A string that was never a code, once decoded, must be
// refused as well.
TEST(DiagnosticCode, ParseRefusesOtherTexts) {
  const char* const texts[] = {
      "",
      "ERRDIAG|v1|ts=1|mk=|reason=x",        // no terminator
      "ERRDIAG|v2|ts=1|mk=|reason=x|END",    // other format version
      "ERRDIAG|v1|ts=|mk=|reason=x|END",     // no time
      "ERRDIAG|v1|ts=12a|mk=|reason=x|END",  // time not a number
      "ERRDIAG|v1|ts=1|reason=x|END",        // no device field
      "ERRDIAG|v1|ts=1|mk=QUJD|END",         // no reason field
  };
  for (const char* text : texts) EXPECT_FALSE(ParseDiagnosticText(text).has_value()) << text;
  EXPECT_FALSE(ParseDiagnosticText(DecodeDiagnosticCode("not a code")).has_value());
}

// With two arguments the build stamps the current time in whole seconds, so the stamp must fall
// between readings taken just before and just after.
TEST(DiagnosticCode, DefaultStampIsTheCurrentTime) {
  const auto now = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::int64_t before = now();
  const auto record = ParseDiagnosticText(DecodeDiagnosticCode(BuildDiagnosticCode("r", "k")));
  const std::int64_t after = now();
  ASSERT_TRUE(record.has_value());
  EXPECT_GE(record->ts, before);
  EXPECT_LE(record->ts, after);
}

TEST(DiagnosticPage, PiecesInOrder) {
  const std::string page = BuildDiagnosticPage("Title T", "English line\nsecond",
                                               "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", "QUJD+/=");
  const char* const pieces[] = {
      "<html><head><title>Title T</title><style>body{font-family:Segoe UI,Tahoma,sans-serif;",
      ".info{font-size:11px;color:#888;margin-top:8px;}</style></head><body>",
      "<div class='icon'>&#9888;</div><h2>Title T</h2>",
      "<p>English line\nsecond</p><p class='ar'>\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A</p>",
      "&#128274; Diagnostic Code / ",
      "<textarea id='dc' readonly onclick='this.select()'>QUJD+/=</textarea>",
      "onclick='copyCode()'>&#128203; Copy Code</button>",
      "onclick='window.close()'>Close</button></div>",
      "<p class='info'>The code has been copied to your clipboard automatically.</p>",
      "<p class='info ar'>",
      "<script>function copyCode(){var t=document.getElementById('dc');"
      "t.select();document.execCommand('copy');}window.resizeTo(700,580);window.moveTo("
      "(screen.width-700)/2,(screen.height-580)/2);</script></body></html>",
  };
  // Each piece is searched for from where the previous one ended, so the pieces must appear in
  // this order, and the last one must end the page exactly.
  std::size_t at = 0;
  for (const char* piece : pieces) {
    const auto found = page.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + std::string_view(piece).size();
  }
  EXPECT_EQ(at, page.size());
  EXPECT_EQ(page.find("hta:application"), std::string::npos);
  EXPECT_FALSE(page.starts_with("mshta"));
}

TEST(DiagnosticPage, CodeCannotLeaveTheTextBox) {
  const std::string open = "<textarea id='dc' readonly onclick='this.select()'>";
  const std::string page =
      BuildDiagnosticPage("T", "E", "A", "</textarea><script>alert('x&y')</script>\"");
  // The inside runs from the opening tag to the next closing tag. It must hold no '<', '>' or
  // quote characters, and '&' must become &amp;, so the injected closing tag and script stay text
  // inside the box.
  const auto begin = page.find(open) + open.size();
  const auto end = page.find("</textarea>", begin);
  ASSERT_NE(end, std::string::npos);
  const std::string inside = page.substr(begin, end - begin);
  EXPECT_EQ(inside.find_first_of("<>\"'"), std::string::npos) << inside;
  EXPECT_TRUE(inside.starts_with("&lt;/textarea&gt;&lt;script&gt;alert(")) << inside;
  EXPECT_NE(inside.find("x&amp;y"), std::string::npos) << inside;
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
