// The content request to the platform and the record it answers with. The
// request itself goes through the HTTPS layer; these are the pure pieces
// around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

struct ContentRecord {
  std::string type = "video";
  std::string url;
  std::string videoUrl;
  std::string watermarkText;
  std::int32_t embedScriptId = 1;
};

// BuildBaseUrl (common/url_reading.h) + the content path.
std::string BuildContentRequestUrl(std::string_view server);

// Form body of the content request. The values go in as decrypted, without
// percent-encoding, because the platform reads them that way.
std::string BuildContentRequestBody(std::string_view credential, std::string_view contentLinkId);

// Reads a successful answer. Nothing when the body is not a JSON object or a
// member has the wrong type; missing or null members keep their defaults.
std::optional<ContentRecord> ParseContentRecord(std::string_view body);

// For a failed answer: the string "message" of a JSON error body when it is
// not empty, else the response's transport error (empty once a status was
// read).
std::string ContentErrorText(std::string_view body, std::string_view responseError);

}  // namespace tavrin
