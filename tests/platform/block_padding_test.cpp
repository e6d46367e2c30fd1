/*
 * Checks UnpaddedLength on hand-built decrypted buffers, each paired with the length left once its
 * padding is stripped, or nullopt when the padding or the buffer's size is refused. The expected
 * lengths assume kCipherBlockSize is 16.
 */
#include "platform/block_padding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavrin::platform {
namespace {

// `blocks` blocks of 'x' whose last bytes are replaced by `tail`.
std::string Decrypted(std::size_t blocks, const std::string& tail) {
  // Whole blocks first, so every buffer has a length that is a multiple of the block size; for
  // example, blocks = 2 gives 32 bytes.
  std::string out(blocks * kCipherBlockSize, 'x');
  // The tail overwrites the buffer's last tail.size() bytes, so the padding always ends the
  // buffer.
  out.replace(out.size() - tail.size(), tail.size(), tail);
  return out;
}

TEST(BlockPadding, ValidAndInvalidPadding) {
  struct Case {
    const char* what;
    std::string decrypted;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"one byte of padding", Decrypted(1, "\x01"), 15},
      {"a whole block of padding", Decrypted(2, std::string(16, '\x10')), 16},
      {"seven bytes", Decrypted(1, std::string(7, '\x07')), 9},
      {"a pad count of zero", Decrypted(1, std::string(1, '\0')), std::nullopt},
      {"a pad count over a block", Decrypted(2, std::string(17, '\x11')), std::nullopt},
      {"a pad count of 255", Decrypted(1, "\xff"), std::nullopt},
      {"one padding byte differs", Decrypted(1, "\x04\x03\x04\x04"), std::nullopt},
      {"the first padding byte differs", Decrypted(1, "x\x04\x04\x04"), std::nullopt},
      {"a block of sixteen but one byte differs", Decrypted(1, "\x11" + std::string(15, '\x10')),
       std::nullopt},
      {"nothing", std::string(), std::nullopt},
      {"not whole blocks", std::string(17, '\x01'), std::nullopt},
  };
  for (const Case& c : cases) {
    // The case's label is streamed so that a failure names which buffer was judged wrongly.
    EXPECT_EQ(UnpaddedLength(c.decrypted), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tavrin::platform
