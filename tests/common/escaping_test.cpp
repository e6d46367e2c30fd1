/*
 * Checks three escapers against tables: HtmlEscape for text placed in markup, JsEscape for text
 * inside a single-quoted script literal, and PercentEncode for URL parts; empty input stays empty
 * in each.
 */
#include "common/escaping.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(Escaping, HtmlEscapeReplacesMarkupCharacters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"<b class=\"x\">Tom & Jerry's</b>",
       "&lt;b class=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/b&gt;"},
      {"&amp;", "&amp;amp;"},  // no double-decoding on display
      {"\xD8\xB9\xD9\x84\xD9\x8A <", "\xD8\xB9\xD9\x84\xD9\x8A &lt;"},  // UTF-8 kept
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlEscape(c.in), c.out) << c.in;
}

// Angle brackets become \x3C and \x3E, so a closing script tag inside the literal cannot end the
// script element around it; each backslash is doubled on its own, so input \' comes out as \\\'
// and the quote stays escaped.
TEST(Escaping, JsEscapeKeepsTextInsideASingleQuotedLiteral) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"O'Brien", "O\\'Brien"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {"line1\r\nline2", "line1\\r\\nline2"},
      {"</script><script>alert(1)</script>",
       "\\x3C/script\\x3E\\x3Cscript\\x3Ealert(1)\\x3C/script\\x3E"},
      {"\\'", "\\\\\\'"},  // a backslash cannot swallow the quote's escape
      {"\xD8\xB9\xD9\x84\xD9\x8A", "\xD8\xB9\xD9\x84\xD9\x8A"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsEscape(c.in), c.out) << c.in;
}

// Only A-Z, a-z, 0-9 and - . _ ~ pass unchanged; every other byte, NUL included, becomes % and two
// lower-case hex digits.
TEST(Escaping, PercentEncodeWorksOnUtf8BytesWithLowerCaseHex) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"https://learn.mivora.example", "https%3a%2f%2flearn.mivora.example"},
      {"a b+c&d=e/f?", "a%20b%2bc%26d%3de%2ff%3f"},
      {"\xC3\xA9", "%c3%a9"},  // é as its two UTF-8 bytes
      {std::string("\x00\xff", 2), "%00%ff"},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tavrin
