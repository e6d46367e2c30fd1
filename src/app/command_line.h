// Finding the launch link among the process arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// The raw command-line tail as the single-instance guard and the link
// fallback see it. Windows hands the process this text directly; elsewhere it
// is rebuilt from the arguments after the program name, joined with one blank.
// An empty argument is written as "" (as it would stand on a Windows command
// line), so any argument at all gives a non-empty tail and the "|player" mode.
std::string CommandLineTail(const std::vector<std::string>& args);

// args is argv-like (args[0] is the program). The link is args[1] when that
// exists and is non-empty; later arguments are ignored. Otherwise, when the
// raw tail contains "corvela:" (letter case as written), the whole raw tail,
// quotes and blanks included. Otherwise empty. Letter case is kept.
std::string ExtractLinkArgument(const std::vector<std::string>& args, std::string_view rawTail);

// True when "corvela:" occurs anywhere in the link, ignoring ASCII case.
bool HasSchemeArgs(std::string_view link);

}  // namespace tavrin
