// A small reader for "--name value" and "--name=value" command-line options.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::mivora_server {

class CliArgs {
 public:
  CliArgs(int argc, char** argv, int first);

  bool Done() const { return next_ >= args_.size(); }
  // The option name of the current argument ("--port" of "--port=8443"), or
  // the bare argument when it is not an option.
  std::string_view Name() const;
  // The value of the current option: the part after '=' or the next argument.
  // Empty when missing; `error` then names the option.
  std::optional<std::string> Value();
  void Advance() { ++next_; }
  std::string error;

 private:
  std::vector<std::string> args_;
  std::size_t next_ = 0;
};

// Parses a decimal integer within [low, high]; nothing for anything else.
std::optional<long> ParseInteger(std::string_view text, long low, long high);

}  // namespace tavrin::mivora_server
