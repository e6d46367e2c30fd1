#include "app/command_line.h"

#include "common/text.h"

namespace tavrin {

namespace {
constexpr std::string_view kSchemePrefix = "corvela:";
}  // namespace

std::string CommandLineTail(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i > 1) tail += ' ';
    tail += args[i].empty() ? std::string_view("\"\"") : std::string_view(args[i]);
  }
  return tail;
}

std::string ExtractLinkArgument(const std::vector<std::string>& args, std::string_view rawTail) {
  std::string link;
  if (args.size() > 1) link = args[1];
  // The fallback is deliberately case-sensitive: it only rescues a tail that
  // the argument splitter could not make sense of.
  if (link.empty() && Contains(rawTail, kSchemePrefix)) link = rawTail;
  return link;
}

bool HasSchemeArgs(std::string_view link) {
  return Contains(AsciiLower(link), kSchemePrefix);
}

}  // namespace tavrin
