/*
 * Feeds ResponseHeadReader one header line per call and checks the reason phrase and header list
 * it ends up with. Each case uses a fresh reader, so nothing carries over between cases. The
 * expected results show the rules: line ends are optional, and values are trimmed. An interim 1xx
 * head gives way to the head after it, and folded lines join the previous value with single
 * spaces. Malformed lines, and anything after the blank line that ends the final head, are
 * dropped.
 */
#include "platform/response_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::platform {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Heads as the libraries hand them over, line by line, and what is read.
TEST(ResponseHead, ReadsTheFinalHeadLineByLine) {
  // Headers is an ordered vector of pairs, so names must keep their order and case as received,
  // and repeated names stay as separate entries.
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::string reason;
    Headers headers;
  } cases[] = {
      {"plain, repeated names kept in order",
       {"HTTP/1.1 200 OK\r\n", "Content-Type: text/html\r\n", "Set-Cookie: a=1\r\n",
        "set-cookie: b=2; Path=/\r\n", "\r\n"},
       "OK",
       {{"Content-Type", "text/html"}, {"Set-Cookie", "a=1"}, {"set-cookie", "b=2; Path=/"}}},
      {"blanks around values, colons inside them, no line breaks",
       {"HTTP/1.1 302 Found", "Location:   https://a.example:8443/x?y=1  ", "X-Empty:", ""},
       "Found",
       {{"Location", "https://a.example:8443/x?y=1"}, {"X-Empty", ""}}},
      {"a reason of several words, or none",
       {"HTTP/1.1 404 Not Found Here\r\n", "\r\n"},
       "Not Found Here",
       {}},
      {"no reason", {"HTTP/2 204\r\n", "X-A: 1\r\n", "\r\n"}, "", {{"X-A", "1"}}},
      {"an interim answer's head is dropped",
       {"HTTP/1.1 100 Continue\r\n", "X-Interim: 1\r\n", "\r\n", "HTTP/1.1 201 Created\r\n",
        "X-Final: 1\r\n", "\r\n"},
       "Created",
       {{"X-Final", "1"}}},
      {"folded lines continue the last value",
       {"HTTP/1.0 200 OK\r\n", "X-Long: first\r\n", "   second\r\n", "\tthird\r\n", "\r\n"},
       "OK",
       {{"X-Long", "first second third"}}},
      {"trailers after the head, lines without a name or colon",
       {"HTTP/1.1 200 OK\r\n", "garbage line\r\n", ": no name\r\n", " folded before any\r\n",
        "X-Kept: 1\r\n", "\r\n", "X-Checksum: abc\r\n", "\r\n"},
       "OK",
       {{"X-Kept", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResponseHeadReader reader;
    // Lines arrive one per call, so the reader must carry its state between calls to recognise
    // interim heads, folding and the end of the head.
    for (const std::string& line : c.lines) reader.AddLine(line);
    EXPECT_EQ(reader.reason(), c.reason);
    EXPECT_EQ(reader.headers(), c.headers);
  }
}

}  // namespace
}  // namespace tavrin::platform
