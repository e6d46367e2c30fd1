/*
 * Turns a launch link into the content to show, either straight from an http(s) link id or from
 * the platform's record. The result is then copied into the application record, leaving the script
 * URL out of that copy.
 */
#include "link/content_resolution.h"

#include "common/app_context.h"
#include "common/mivora_constants.h"
#include "link/content_page.h"
#include "link/content_record.h"

namespace tavrin {

bool IsDirectLink(std::string_view contentLinkId) {
  return contentLinkId.starts_with("http://") || contentLinkId.starts_with("https://");
}

ResolvedContent ResolveDirectLink(std::string_view contentLinkId) {
  ResolvedContent content;
  content.contentUrl = std::string(contentLinkId);
  content.contentType = std::string(kContentTypeDirect);
  return content;
}

ResolvedContent ResolveContentRecord(const ContentRecord& record, std::string_view apiBaseUrl) {
  ResolvedContent content;
  // A meeting-service URL makes even a record of another type, such as "pdf", a direct navigation.
  const bool direct = record.type == "video" || record.type == "zoom" ||
                      record.type == "zoom_url" || IsMeetingServiceUrl(record.url);
  content.contentType = direct ? std::string(kContentTypeDirect) : record.type;
  content.watermarkText = record.watermarkText;
  // e.g. a record of type "pdf" with a video-service videoUrl still ends as "url_direct", with the
  // embed URL and a script URL.
  if (IsVideoServiceUrl(record.videoUrl)) {
    // The video-service address wins over the record's url.
    content.contentUrl = NormalizeVideoServiceUrl(record.videoUrl, apiBaseUrl);
    content.contentType = std::string(kContentTypeDirect);
    content.scriptUrl = BuildScriptUrl(record.embedScriptId);
  } else {
    content.contentUrl = record.url;
  }
  return content;
}

std::string BuildScriptUrl(std::int32_t embedScriptId) {
  // std::to_string keeps the sign, so id 1 gives prefix + "1" and -5 gives prefix + "-5".
  return constants::kScriptUrlPrefix.Reveal() + std::to_string(embedScriptId);
}

void StoreResolvedContent(const ResolvedContent& content, AppContext& context) {
  context.contentUrl = content.contentUrl;
  context.contentType = content.contentType;
  context.watermarkText = content.watermarkText;
}

}  // namespace tavrin
