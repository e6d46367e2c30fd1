// The WinHTTP side of RequestUrl, shared by the URL reader and the transport:
// the parts WinHttpConnect and WinHttpOpenRequest are given, in their wide
// form, fixed once the URL is read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/request_url.h"

namespace tavrin::platform {

struct ParsedUrlHandle {
  bool secure = false;
  std::wstring host;  // an IPv6 literal without its brackets
  std::uint16_t port = 0;
  std::wstring object;  // path and query as sent (ASCII)
};

}  // namespace tavrin::platform
