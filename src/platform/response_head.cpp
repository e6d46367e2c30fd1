#include "platform/response_head.h"

namespace tavrin::platform {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

}  // namespace

void ResponseHeadReader::AddLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A header name has no '/', so only a status line starts this way.
  if (line.starts_with("HTTP/")) {
    reason_.clear();
    headers_.clear();
    ended_ = false;
    // "HTTP/1.1 200 OK": the reason is all after the code, and may be empty.
    const std::size_t code = line.find(' ');
    const std::size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
    if (reason != std::string_view::npos) reason_ = Trimmed(line.substr(reason + 1));
    return;
  }
  if (ended_) return;
  if (line.empty()) {
    ended_ = true;
    return;
  }
  if (line.front() == ' ' || line.front() == '\t') {
    // An obsolete folded line: part of the last header's value.
    const std::string_view more = Trimmed(line);
    if (headers_.empty() || more.empty()) return;
    std::string& value = headers_.back().second;
    if (!value.empty()) value += ' ';
    value += more;
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  headers_.emplace_back(std::string(Trimmed(line.substr(0, colon))),
                        std::string(Trimmed(line.substr(colon + 1))));
}

}  // namespace tavrin::platform
