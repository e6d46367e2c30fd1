/*
 * Fetches the version-check endpoint through the shared API client and reads the body with
 * ParseVersionAnswer; a client or request failure returns its error.
 */
#include "net/version_check.h"

#include "net/api_client.h"

namespace tavrin {

Result<VersionInfo> CheckAppVersion(double currentVersion, const std::string& apiBaseUrl) {
  Result<ApiClient*> client = ApiClient::Shared();
  if (!client) return client.error();
  const ApiResponse response = (*client)->Get(VersionCheckUrl(apiBaseUrl));
  if (!response.success) return ErrorOf(response);
  return ParseVersionAnswer(response.body, currentVersion);
}

}  // namespace tavrin
