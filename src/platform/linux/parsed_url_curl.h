// The libcurl side of RequestUrl, shared by the URL reader and the transport.
#pragma once

#include <curl/curl.h>

#include "platform/request_url.h"

namespace tavrin::platform {

struct ParsedUrlHandle {
  explicit ParsedUrlHandle(CURLU* parsed) : url(parsed) {}
  ~ParsedUrlHandle() { curl_url_cleanup(url); }
  ParsedUrlHandle(const ParsedUrlHandle&) = delete;
  ParsedUrlHandle& operator=(const ParsedUrlHandle&) = delete;

  CURLU* const url;
};

}  // namespace tavrin::platform
