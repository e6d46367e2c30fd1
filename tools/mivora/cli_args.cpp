/*
 * CliArgs copies the arguments from index `first` onward and walks them with a cursor. A caller
 * loops while Done() is false, reads Name(), takes Value() when the option needs one, then calls
 * Advance(). Value() moves the cursor onto a separate value argument, so the following Advance()
 * steps past both the name and its value.
 */
#include "cli_args.h"

#include <charconv>

namespace tavrin::mivora_server {

CliArgs::CliArgs(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) args_.emplace_back(argv[i]);
}

// Indexes args_[next_] unchecked, so call it only while Done() is false.
std::string_view CliArgs::Name() const {
  std::string_view arg = args_[next_];
  if (arg.starts_with("--")) {
    const auto eq = arg.find('=');
    if (eq != std::string_view::npos) arg = arg.substr(0, eq);
  }
  return arg;
}

// "--port=8443" yields "8443" and leaves the cursor in place, while "--port 8443" moves the cursor
// onto "8443". A bare argument holding '=' still takes the next argument.
std::optional<std::string> CliArgs::Value() {
  const std::string& arg = args_[next_];
  const auto eq = arg.find('=');
  if (arg.starts_with("--") && eq != std::string::npos) return arg.substr(eq + 1);
  if (next_ + 1 >= args_.size()) {
    error = "missing value for " + arg;
    return std::nullopt;
  }
  return args_[++next_];
}

// from_chars accepts no leading '+' or blanks, and all the text must be consumed, so "12x" and ""
// give nothing.
std::optional<long> ParseInteger(std::string_view text, long low, long high) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace tavrin::mivora_server
