// Owners of libcurl's handles.
#pragma once

#include <curl/curl.h>

#include "platform/unique_handle.h"

namespace tavrin::platform {

using CurlPtr = UniquePtr<CURL, curl_easy_cleanup>;
using SlistPtr = UniquePtr<curl_slist, curl_slist_free_all>;
using CurlUrlPtr = UniquePtr<CURLU, curl_url_cleanup>;

}  // namespace tavrin::platform
