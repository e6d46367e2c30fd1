/*
 * Turns a launch link into content in the app record in two steps. OpenLink decrypts the link's
 * fields without any network use. ResolveLinkPayload then sets the API base URL from the payload's
 * server, resolves and stores the content, and fetches a page script when one is named. Each
 * public step turns any exception into a failure through FailureOfException, and ParseSchemeArgs
 * stops at the first failure.
 */
#include "link/parse_scheme_args.h"

#include "common/app_context.h"
#include "common/text.h"
#include "link/content_request.h"
#include "link/content_resolution.h"
#include "link/link_payload.h"
#include "net/api_client.h"

namespace tavrin {

namespace {

// The script of video-service pages is optional: any failure leaves it empty,
// except an intercepted connection, which the caller reports.
LinkResult<void> FetchDirectPageScript(const std::string& url, AppContext& context) {
  Result<std::unique_ptr<ApiClient>> client = ApiClient::Open();
  // No client means no script, yet the link still resolves successfully.
  if (!client) return {};
  const ApiResponse response = (*client)->Get(url);
  if (response.success) {
    context.directPageScript = response.body;
  } else if (const Error error = ErrorOf(response); error.code == ErrorCode::kPinMismatch) {
    return LinkFailure{LinkFailureKind::kIntercepted, 0, error.message};
  }
  return {};
}

LinkResult<void> Resolve(const LinkPayload& payload, AppContext& context) {
  const std::string base = StripTrailingSlashes(payload.server);
  // Written before any request, so it stays set even when a later step fails.
  context.SetApiBaseUrl(base);

  ResolvedContent content;
  // Direct links resolve without a request; all others are fetched with the link's credential.
  if (IsDirectLink(payload.contentLinkId)) {
    content = ResolveDirectLink(payload.contentLinkId);
  } else {
    const Result<ContentRecord> record =
        GetContentData(base, payload.contentLinkId, payload.credential);
    if (!record) return ContentRequestFailure(record.error());
    content = ResolveContentRecord(*record, base);
  }
  StoreResolvedContent(content, context);
  if (content.scriptUrl) return FetchDirectPageScript(*content.scriptUrl, context);
  return {};
}

}  // namespace

LinkResult<LinkPayload> OpenLink(const std::string& link, const AppContext& context) {
  try {
    return ReadLinkPayload(link, context.schemeName);
  } catch (...) {
    return FailureOfException(std::current_exception());
  }
}

LinkResult<void> ResolveLinkPayload(const LinkPayload& payload, AppContext& context) {
  try {
    return Resolve(payload, context);
  } catch (...) {
    return FailureOfException(std::current_exception());
  }
}

LinkResult<void> ParseSchemeArgs(const std::string& link, AppContext& context) {
  const LinkResult<LinkPayload> payload = OpenLink(link, context);
  if (!payload) return payload.error();
  return ResolveLinkPayload(*payload, context);
}

}  // namespace tavrin
