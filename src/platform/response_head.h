// The head of an answer read line by line, as each floor's HTTP library hands
// it over (https_transport.h): the reason phrase and the headers, in order,
// with repeated names kept. Shared, so both floors mean the same by them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::platform {

class ResponseHeadReader {
 public:
  // One line, its line break included or not. A status line starts the head
  // afresh (an interim 1xx answer's headers are dropped); a header line is
  // added; a line starting with a blank continues the last header; the
  // empty line ends the head, and whatever follows it (a chunked body's
  // trailers) is not part of it. Lines without a colon are skipped.
  void AddLine(std::string_view line);

  const std::string& reason() const { return reason_; }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

  std::string TakeReason() { return std::move(reason_); }
  std::vector<std::pair<std::string, std::string>> TakeHeaders() { return std::move(headers_); }

 private:
  std::string reason_;
  std::vector<std::pair<std::string, std::string>> headers_;
  bool ended_ = false;
};

}  // namespace tavrin::platform
