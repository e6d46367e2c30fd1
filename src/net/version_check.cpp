#include "net/version_check.h"

#include "net/api_client.h"

namespace tavrin {

VersionInfo CheckAppVersion(double currentVersion, const std::string& apiBaseUrl) {
  try {
    const ApiResponse response = ApiClient::Instance().Get(VersionCheckUrl(apiBaseUrl));
    if (!response.success) return {};
    return ParseVersionAnswer(response.body, currentVersion);
  } catch (...) {
    return {};
  }
}

}  // namespace tavrin
