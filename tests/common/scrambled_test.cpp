/*
 * Checks that Scramble stores a nonzero mask byte first and then each character XORed with the
 * mask and its own index, so that Reveal and RevealBlock return the text; the constants are then
 * checked only by their revealed length and shape.
 */
#include "common/scrambled.h"

#include <gtest/gtest.h>

#include "common/mivora_constants.h"

namespace tavrin {
namespace {

TEST(Scrambled, StoredFormFollowsMaskAndIndex) {
  constexpr auto s = Scramble("abc");
  static_assert(s.size() == 3);
  const std::uint8_t mask = s.bytes[0];
  EXPECT_NE(mask, 0);
  EXPECT_EQ(s.bytes[1], 'a' ^ mask ^ 0);
  EXPECT_EQ(s.bytes[2], 'b' ^ mask ^ 1);
  EXPECT_EQ(s.bytes[3], 'c' ^ mask ^ 2);
  EXPECT_EQ(s.Reveal(), "abc");
  EXPECT_EQ(RevealBlock(s.bytes.data(), s.bytes.size()), "abc");
}

TEST(Scrambled, ConstantsHaveTheLengthsMivoraExpects) {
  namespace c = constants;
  EXPECT_EQ(c::kEnvelopeKey.Reveal().size(), 32u);
  EXPECT_EQ(c::kScriptUrlPrefix.Reveal().size(), 59u);
  EXPECT_EQ(c::kContentPath.Reveal().front(), '/');
  EXPECT_EQ(c::kDefaultPinScope.Reveal().size(), 20u);
  for (const auto& pin : c::kDefaultPins) EXPECT_EQ(pin.Reveal().size(), 44u);
  EXPECT_TRUE(c::kPinListUrl.Reveal().starts_with("https://" + c::kDefaultPinScope.Reveal()));
}

}  // namespace
}  // namespace tavrin
