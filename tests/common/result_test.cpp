/*
 * Exercises Result as either a value or an Error with code and message, including a move-only
 * value and Result<void> built from Ok().
 */
#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavrin {
namespace {

// Returns the digit's value, or an error converted from MakeError: '7' yields 7, and 'x' yields
// kInvalidInput with the message "not a digit: x".
Result<int> ParseDigit(char c) {
  if (c < '0' || c > '9')
    return MakeError(ErrorCode::kInvalidInput, std::string("not a digit: ") + c);
  return c - '0';
}

TEST(ResultTest, CarriesValueOrTypedError) {
  const Result<int> good = ParseDigit('7');
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  EXPECT_EQ(good.value_or(-1), 7);

  const Result<int> bad = ParseDigit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (Error{ErrorCode::kInvalidInput, "not a digit: x"}));
  EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(ResultTest, MovesOnlyValuesAndVoidResults) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(3);
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 3);

  const Result<void> done = Ok();
  EXPECT_TRUE(done.ok());
  const Result<void> failed = MakeError(ErrorCode::kIo, "disk full");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, ErrorCode::kIo);
  EXPECT_EQ(failed.error().message, "disk full");
}

}  // namespace
}  // namespace tavrin
