#include "link/link_text.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

TEST(LinkText, PercentDecode) {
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

TEST(LinkText, SplitOnReadsLikeALineReader) {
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

TEST(LinkText, PrepareLinkTextFindsThePayload) {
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
  for (const auto& c : cases) EXPECT_EQ(PrepareLinkText(c.in, "corvela"), c.out) << c.in;
}

}  // namespace
}  // namespace tavrin
