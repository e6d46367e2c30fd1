/*
 * Exercises UniqueHandle through ResourceTraits, whose Close counts its calls on a plain Resource
 * and can report failure. Each test then checks how often each resource was closed after moves,
 * resets, release and explicit Close.
 */
#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace tavrin::platform {
namespace {

// A handle that counts how often it was closed, and can fail its close.
struct Resource {
  int closes = 0;
  bool failsToClose = false;
};

struct ResourceTraits {
  using Value = Resource*;
  static Resource* Invalid() noexcept { return nullptr; }
  static bool IsValid(Resource* r) noexcept { return r != nullptr; }
  // Every call is counted, even one that reports failure, so a failed close still shows up as one
  // close.
  static bool Close(Resource* r) noexcept {
    ++r->closes;
    return !r->failsToClose;
  }
};

using Handle = UniqueHandle<ResourceTraits>;

TEST(UniqueHandle, ClosesWhatItHoldsExactlyOnce) {
  Resource a, b, c;
  {
    Handle first(&a);
    Handle second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), &a);

    Handle third(&b);
    third = std::move(second);  // b goes, a moves on
    EXPECT_EQ(b.closes, 1);
    EXPECT_EQ(a.closes, 0);
    EXPECT_EQ(third.get(), &a);

    auto& self = third;
    // Self-move-assignment must neither close nor drop what the handle holds.
    third = std::move(self);
    EXPECT_EQ(a.closes, 0);

    third.reset(&c);
    EXPECT_EQ(a.closes, 1);
    EXPECT_EQ(c.closes, 0);
  }
  EXPECT_EQ(a.closes, 1);
  EXPECT_EQ(b.closes, 1);
  EXPECT_EQ(c.closes, 1);
}

TEST(UniqueHandle, ReleasedHandleIsNotClosed) {
  Resource a;
  {
    Handle held(&a);
    EXPECT_EQ(held.release(), &a);
    EXPECT_FALSE(held);
  }
  EXPECT_EQ(a.closes, 0);
}

TEST(UniqueHandle, CloseReportsAFailedCloseAndEmptiesTheHolder) {
  Resource failing{.closes = 0, .failsToClose = true};
  Resource fine;
  {
    Handle bad(&failing);
    // A failed close still empties the holder; a later Close has nothing to close and reports
    // success.
    EXPECT_FALSE(bad.Close());
    EXPECT_FALSE(bad.valid());
    EXPECT_TRUE(bad.Close());  // nothing held any more

    Handle good(&fine);
    EXPECT_TRUE(good.Close());
    EXPECT_TRUE(Handle().Close());
  }
  EXPECT_EQ(failing.closes, 1);
  EXPECT_EQ(fine.closes, 1);
}

}  // namespace
}  // namespace tavrin::platform
