#include "app/command_line.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ExtractLinkArgument) {
  struct Case {
    Args args;
    std::string rawTail;
    std::string expected;
  };
  const Case cases[] = {
      {{"tavrin"}, "", ""},
      {{"tavrin", "corvela:a:b:c"}, "corvela:a:b:c", "corvela:a:b:c"},
      {{"tavrin", "CORVELA:Abc"}, "CORVELA:Abc", "CORVELA:Abc"},             // case kept
      {{"tavrin", "corvela:first", "corvela:second"}, "", "corvela:first"},  // later ignored
      {{"tavrin", "not-a-link"}, "not-a-link", "not-a-link"},                // any first argument
      // No usable first argument: the raw tail, whole and unparsed.
      {{"tavrin", ""}, "\"corvela:x y\"", "\"corvela:x y\""},
      {{"tavrin"}, " corvela:x ", " corvela:x "},
      {{"tavrin"}, "CORVELA:x", ""},  // fallback is case-sensitive
      {{}, "no link here", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractLinkArgument(c.args, c.rawTail), c.expected) << c.rawTail;
  }
}

TEST(CommandLine, HasSchemeArgs) {
  EXPECT_TRUE(HasSchemeArgs("corvela:abc"));
  EXPECT_TRUE(HasSchemeArgs("CorVela:abc"));
  EXPECT_TRUE(HasSchemeArgs("\"x corvela:abc\""));  // anywhere
  EXPECT_FALSE(HasSchemeArgs("corvela"));
  EXPECT_FALSE(HasSchemeArgs("https://corvela.example/"));
  EXPECT_FALSE(HasSchemeArgs(""));
}

TEST(CommandLine, TailJoinsArgumentsAfterTheProgram) {
  EXPECT_EQ(CommandLineTail({"tavrin"}), "");
  EXPECT_EQ(CommandLineTail({}), "");
  EXPECT_EQ(CommandLineTail({"tavrin", "corvela:a", "b c"}), "corvela:a b c");
  // An empty argument still counts as an argument (it selects the player mode).
  EXPECT_EQ(CommandLineTail({"tavrin", ""}), "\"\"");
}

}  // namespace
}  // namespace tavrin
