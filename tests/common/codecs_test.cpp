#include "common/codecs.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(Codecs, Base64EncodeRoundTrips) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
}

TEST(Codecs, Base64DecodeIsLenient) {
  EXPECT_EQ(Base64Decode("Zm9v\nYmFy"), "foo");  // a line break ends decoding
  EXPECT_EQ(Base64Decode("Zm9=YmFy"), "fo");     // so does the first '='
  EXPECT_EQ(Base64Decode("Zm9vY"), "foo");       // one leftover character: nothing
  EXPECT_EQ(Base64Decode("Zm9vYm"), "foob");     // two: one byte
  EXPECT_EQ(Base64Decode("Zm9 v"), "fo");        // a blank ends it too
  EXPECT_EQ(Base64Decode("-_"), "");
}

TEST(Codecs, HexLower) {
  EXPECT_EQ(HexLower(std::string("\x00\x0f\xab\xff", 4)), "000fabff");
  EXPECT_EQ(HexLower(""), "");
}

}  // namespace
}  // namespace tavrin
