// What a launch link resolves to: the content a direct link names, or the
// content of the platform's record, and storing it in the application record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

class AppContext;
struct ContentRecord;

// What a link resolves to, before it is stored in the application record.
struct ResolvedContent {
  std::string contentUrl;
  std::string contentType;
  std::string watermarkText;
  // Set for video-service content: where its direct-page script is fetched.
  std::optional<std::string> scriptUrl;
};

inline constexpr std::string_view kContentTypeDirect = "url_direct";

// A content link id that is itself an http(s) URL (exact case) is shown as it
// is, without asking the platform.
bool IsDirectLink(std::string_view contentLinkId);
ResolvedContent ResolveDirectLink(std::string_view contentLinkId);

// Maps the platform's record onto the content to show. apiBaseUrl goes into
// the origin of rewritten video-service URLs.
ResolvedContent ResolveContentRecord(const ContentRecord& record, std::string_view apiBaseUrl);

// Script URL prefix + embedScriptId in decimal.
std::string BuildScriptUrl(std::int32_t embedScriptId);

// Writes contentUrl, contentType and watermarkText; directPageScript is left
// to the script fetch.
void StoreResolvedContent(const ResolvedContent& content, AppContext& context);

}  // namespace tavrin
