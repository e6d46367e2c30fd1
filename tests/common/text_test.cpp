/*
 * Covers the text helpers: ASCII-only lower-casing, UTF-8 to UTF-16 conversion, and the validation
 * and repair of UTF-8, plus trimming of trailing slashes.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(Text, AsciiLowerLeavesNonAsciiBytesAlone) {
  EXPECT_EQ(AsciiLower("CorVELA:\xC3\x89"), "corvela:\xC3\x89");
}

TEST(Text, Utf8ToUtf16) {
  EXPECT_EQ(Utf8ToUtf16("a\xD8\xAC"), u"a\u062C");            // Arabic letter
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x94\x92"), u"\U0001F512");  // surrogate pair
  EXPECT_EQ(Utf8ToUtf16("x\xC3"), u"x\uFFFD");                // truncated sequence
  // C0 AF is an overlong form of '/'; it is rejected byte by byte, so two U+FFFD units come out.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");        // overlong form
}

TEST(Text, IsValidUtf8) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("share/\xD9\x85\xD8\xAC\xD9\x84\xD8\xAF \xF0\x9F\x94\x92"));
  for (const char* bad :
       {"x\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
}

TEST(Text, ReplaceInvalidUtf8) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  EXPECT_EQ(ReplaceInvalidUtf8("a\xD8\xAC \xF0\x9F\x94\x92"), "a\xD8\xAC \xF0\x9F\x94\x92");
  EXPECT_EQ(ReplaceInvalidUtf8("x\xC3"), "x" + kReplacement);
  EXPECT_EQ(ReplaceInvalidUtf8("\xC0\xAF"),
            kReplacement + kReplacement);  // each byte of a bad sequence
  // ED A0 80 would encode a UTF-16 surrogate, which UTF-8 forbids; each of its three bytes becomes
  // one replacement character.
  EXPECT_EQ(ReplaceInvalidUtf8("\xED\xA0\x80!"), kReplacement + kReplacement + kReplacement + "!");
}

TEST(Text, StripTrailingSlashes) {
  // Both forward and back slashes are stripped, and a string of only slashes becomes empty.
  EXPECT_EQ(StripTrailingSlashes("a/b/\\/"), "a/b");
  EXPECT_EQ(StripTrailingSlashes("/"), "");
}

}  // namespace
}  // namespace tavrin
