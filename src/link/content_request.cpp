#include "link/content_request.h"

#include "net/api_client.h"

namespace tavrin {

std::optional<ContentRecord> GetContentData(const std::string& server,
                                            const std::string& contentLinkId,
                                            const std::string& credential, std::string& errorText) {
  try {
    const ApiResponse response = ApiClient::Instance().Put(
        BuildContentRequestUrl(server), BuildContentRequestBody(credential, contentLinkId),
        "application/x-www-form-urlencoded");
    if (!response.success) {
      ReadContentErrorText(response.body, response.error, errorText);
      return std::nullopt;
    }
    return ParseContentRecord(response.body);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tavrin
