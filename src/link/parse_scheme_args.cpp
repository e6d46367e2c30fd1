#include "link/parse_scheme_args.h"

#include "common/app_context.h"
#include "common/text.h"
#include "link/content_request.h"
#include "link/link_payload.h"
#include "net/api_client.h"

namespace tavrin {

namespace {

// The script of video-service pages is optional: any failure leaves it empty.
void FetchDirectPageScript(const std::string& url, AppContext& context) {
  try {
    ApiClient client;
    const ApiResponse response = client.Get(url);
    if (response.success) context.directPageScript = response.body;
  } catch (...) {
  }
}

}  // namespace

bool ParseSchemeArgs(const std::string& link, std::string& reason) {
  reason = std::string(link_reason::kUnknownError);
  AppContext& context = AppContext::Instance();
  try {
    std::optional<LinkPayload> payload = ReadLinkPayload(link, reason);
    if (!payload) return false;
    const std::string base = StripTrailingSlashes(payload->server);
    context.SetApiBaseUrl(base);

    ResolvedContent content;
    if (IsDirectLink(payload->contentLinkId)) {
      content = ResolveDirectLink(payload->contentLinkId);
    } else {
      std::string errorText;
      const std::optional<ContentRecord> record =
          GetContentData(base, payload->contentLinkId, payload->credential, errorText);
      if (!record) {
        reason = link_reason::ContentRequestFailed(errorText);
        return false;
      }
      content = ResolveContentRecord(*record, base);
    }
    StoreResolvedContent(content, context);
    if (content.scriptUrl) FetchDirectPageScript(*content.scriptUrl, context);
    return true;
  } catch (...) {
    reason = link_reason::FromException(std::current_exception());
    return false;
  }
}

}  // namespace tavrin
