#include "platform/linux/engine_tls_protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrin::platform::engine_tls {
namespace {

constexpr char kPin[] = "En2RJ/Gd1Nty0C7LCfylRlbuRKoWusFPZS0UFZk6ZoE=";

TEST(EngineTlsProtocol, QuestionsReadBackAsThemselves) {
  const ChainQuestion cases[] = {
      {"learn.mivora.example", 443, {kPin, "AAtbiQ+VSkriDVV/ylJuH6A4mpd9xVbg8T2JkFeR6I4="}},
      {"127.0.0.1", 8443, {kPin}},
      {"::1", 65535, {}},  // a chain whose keys could not be read: no pins
  };
  for (const ChainQuestion& question : cases) {
    const std::optional<std::string> line = FormatQuestion(question);
    ASSERT_TRUE(line.has_value()) << question.host;
    EXPECT_EQ(line->back(), '\n');
    EXPECT_EQ(line->find('\n'), line->size() - 1) << *line;
    EXPECT_EQ(ParseQuestion(*line), question) << *line;
  }
}

// Nothing that could smuggle a second question, or a host the pins were not
// asked for, is written or read.
TEST(EngineTlsProtocol, MalformedPartsAreRefused) {
  const ChainQuestion unwritable[] = {
      {"", 443, {kPin}},
      {"learn.mivora.example 443 x", 443, {kPin}},
      {"learn.mivora.example\nevil.example", 443, {kPin}},
      {"learn.mivora.example", 0, {kPin}},
      {"learn.mivora.example", 443, {"not a pin"}},
      {"learn.mivora.example", 443, {std::string(kPin) + "\n"}},
      {"learn.mivora.example", 443, {""}},
  };
  for (const ChainQuestion& question : unwritable) {
    EXPECT_FALSE(FormatQuestion(question).has_value()) << question.host;
  }
  for (const char* line : {"", "\n", "learn.mivora.example\n", "learn.mivora.example 0\n",
                           "learn.mivora.example 65536\n", "learn.mivora.example 44x3\n",
                           "learn.mivora.example  443\n", "learn.mivora.example 443 bad!pin\n",
                           "learn.mivora.example 443 \n"}) {
    EXPECT_FALSE(ParseQuestion(line).has_value()) << line;
  }
}

}  // namespace
}  // namespace tavrin::platform::engine_tls
