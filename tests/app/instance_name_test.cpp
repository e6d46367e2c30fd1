#include "app/instance_name.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// Reference values computed independently over UTF-16 code units with a
// separate script (ASCII-only lower-casing, start 0x14650fb0739d0383).
TEST(InstanceName, HashOverUtf16CodeUnits) {
  struct Case {
    const char* key;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0x14650fb0739d0383ull},
      {"Tavrin|player", 0x7ea939082550a260ull},
      {"Tavrin|init", 0x55b8f8b769c3c9b3ull},
      {"TAVRIN|PLAYER", 0x7ea939082550a260ull},  // case folded
      {"\xC3\x84|init", 0x9dd843cc9f62d165ull},  // Ä stays upper
      {"\xC3\xA4|init", 0x864116e0799e3745ull},  // ä
      {"\xD8\xAA\xD8\xA7\xD9\x81\xD8\xB1\xD9\x8A\xD9\x86|player", 0xa6700f3a804b51c3ull},  // Arabic
      {"T\xF0\x9F\x98\x80|init", 0x5f447d8817988bceull},  // surrogate pair: two units
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstanceKeyHash(c.key), c.hash) << c.key;
  }
}

TEST(InstanceName, ModeFollowsTheRawTail) {
  EXPECT_EQ(InstanceModeSuffix(""), "|init");
  EXPECT_EQ(InstanceModeSuffix("corvela:abc"), "|player");
  EXPECT_EQ(InstanceModeSuffix("--not-a-link"), "|player");
}

TEST(InstanceName, FullNames) {
  EXPECT_EQ(BuildInstanceMutexName("Tavrin", "corvela:x"),
            "Local\\MivoraPlayer.WebView2.7ea939082550a260");
  EXPECT_EQ(BuildInstanceMutexName("Tavrin", ""), "Local\\MivoraPlayer.WebView2.55b8f8b769c3c9b3");
  EXPECT_EQ(BuildInstanceLockName("tAVRIN", "anything"), "MivoraPlayer.WebView2.7ea939082550a260");
  // Hex without leading zeros: "x12|init" hashes to 0x03687c9f9db9ead4.
  EXPECT_EQ(BuildInstanceLockName("x12", ""), "MivoraPlayer.WebView2.3687c9f9db9ead4");
}

}  // namespace
}  // namespace tavrin
