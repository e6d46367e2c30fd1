/*
 * Writes the text and a line feed to standard error, flushed at once.
 */
#include "app/log_line.h"

#include <cstdio>

namespace tavrin {

void LogLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace tavrin
