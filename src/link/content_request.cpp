/*
 * Sends the content request for one link over the shared API client and turns the answer into a
 * ContentRecord or an Error. Every exception is caught, so the caller only ever sees a Result.
 */
#include "link/content_request.h"

#include "net/api_client.h"

namespace tavrin {

Result<ContentRecord> GetContentData(const std::string& server, const std::string& contentLinkId,
                                     const std::string& credential) {
  try {
    Result<ApiClient*> client = ApiClient::Shared();
    if (!client) return client.error();
    const ApiResponse response = (*client)->Put(BuildContentRequestUrl(server),
                                                BuildContentRequestBody(credential, contentLinkId),
                                                "application/x-www-form-urlencoded");
    if (!response.success) {
      Error error = ErrorOf(response);
      // An interception error keeps its own message, which is the diagnostic reason the
      // interception dialog shows. Every other failure takes the platform's message, or else the
      // transport error.
      if (error.code != ErrorCode::kPinMismatch) {
        error.message = ContentErrorText(response.body, response.error);
      }
      return error;
    }
    std::optional<ContentRecord> record = ParseContentRecord(response.body);
    if (!record) return MakeError(ErrorCode::kInvalidInput, "the answer is not a content record");
    return std::move(*record);
  } catch (...) {
    return MakeError(ErrorCode::kInternal, "the content request failed");
  }
}

}  // namespace tavrin
