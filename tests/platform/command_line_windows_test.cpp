// Command lines split as Windows programs see them, by Wine's shell.
#include "platform/windows/command_line_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace tavrin::platform {
namespace {

TEST(WindowsCommandLine, ArgumentsAndTail) {
  struct Case {
    std::wstring line;
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {L"\"C:\\Apps\\corvela.exe\" corvela:abc",
       {"C:\\Apps\\corvela.exe", "corvela:abc"},
       "corvela:abc"},
      // The program ends at the first blank outside quotes; the blanks after
      // it are not part of the tail, the ones inside it are.
      {L"C:\\Apps\\corvela.exe   \"corvela:a b\"  next",
       {"C:\\Apps\\corvela.exe", "corvela:a b", "next"},
       "\"corvela:a b\"  next"},
      {L"\"C:\\Program Files\\Tavrin\\corvela.exe\"\t\tcorvela:x ",
       {"C:\\Program Files\\Tavrin\\corvela.exe", "corvela:x"},
       "corvela:x "},
      {L"\"C:\\Program Files\\Tavrin\\corvela.exe\"",
       {"C:\\Program Files\\Tavrin\\corvela.exe"},
       ""},
      // An empty first argument: the link is found only in the tail.
      {L"corvela.exe \"\" corvela:x", {"corvela.exe", "", "corvela:x"}, "\"\" corvela:x"},
      // An unbalanced quote runs to the end; an escaped one is a character.
      {L"corvela.exe \"corvela:a b", {"corvela.exe", "corvela:a b"}, "\"corvela:a b"},
      {L"corvela.exe a\\\"b", {"corvela.exe", "a\"b"}, "a\\\"b"},
      {L"corvela.exe corvela:\u0645\u0631\u062d\u0628\u0627",
       {"corvela.exe", "corvela:\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"},
       "corvela:\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"},
      // Nothing after a zero counts.
      {std::wstring(L"corvela.exe one\0two", 19), {"corvela.exe", "one"}, "one"},
  };
  for (const Case& c : cases) {
    const CommandLine split = SplitCommandLine(c.line);
    EXPECT_EQ(split.args, c.args) << c.tail;
    EXPECT_EQ(split.tail, c.tail);
  }

  // An empty line still names the program.
  const CommandLine empty = SplitCommandLine(L"");
  EXPECT_EQ(empty.args.size(), 1u);
  EXPECT_EQ(empty.tail, "");
}

TEST(WindowsCommandLine, TheRunningProgram) {
  const CommandLine running = ReadCommandLine();
  ASSERT_FALSE(running.args.empty());
  EXPECT_TRUE(running.args[0].ends_with("platform_windows_tests.exe")) << running.args[0];
  EXPECT_EQ(running.tail.empty(), running.args.size() == 1) << running.tail;
}

}  // namespace
}  // namespace tavrin::platform
