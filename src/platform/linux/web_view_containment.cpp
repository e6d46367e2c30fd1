/*
 * Applies the engine-side limits for platform pages: it keeps web security on while lifting CORS
 * for http and https, switches off the listed engine features, compiles content-blocker rules and
 * cancels every download. It also classifies responses as XML documents or as attachments.
 * CompileContentRules hands a heap Compilation to OnRulesCompiled, which owns it from then on:
 * that callback calls done unless the cancellable was cancelled, then drops every reference taken
 * here. RefuseDownloads connects OnDownloadStarted, which in turn connects OnDecideDestination to
 * each new download.
 */
#include "platform/linux/web_view_containment.h"

#include <array>
#include <string_view>

#include "common/text.h"

namespace tavrin::platform::WebView {

namespace {

// Requests of these would never reach the request policy's hook: service and
// shared workers run without a page, and the rest are sent by the engine on
// its own (link prefetch, name look-ups, push, background fetch,
// WebTransport) or hand their redirects to the network process (beacons).
// Platform content needs none of them.
constexpr std::array<std::string_view, 8> kFeaturesOff = {
    "ServiceWorkers", "SharedWorker",       "LinkPrefetch", "LinkDNSPrefetch",
    "PushAPI",        "BackgroundFetchAPI", "WebTransport", "BeaconAPI"};

// What OnRulesCompiled needs once the asynchronous save ends; it is created by CompileContentRules
// and deleted only by the callback.
struct Compilation {
  GCancellable* cancellable;
  std::function<void(WebKitUserContentFilter*)> done;
};

// Ends one compilation: it gets the filter, or null on any error, since the error is discarded,
// and releases the filter, cancellable, store and Compilation on every path.
void OnRulesCompiled(GObject* store, GAsyncResult* result, gpointer data) {
  auto* compilation = static_cast<Compilation*>(data);
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
  // After a cancel, done is skipped, but the cleanup below still runs, so cancelling never leaks.
  if (!g_cancellable_is_cancelled(compilation->cancellable)) {
    // Exceptions from done are swallowed so none unwinds through the C frames of the main loop.
    try {
      compilation->done(filter);
    } catch (...) {
    }
  }
  if (filter != nullptr) webkit_user_content_filter_unref(filter);
  // Balances the reference taken in CompileContentRules, which kept the cancellable alive even if
  // the caller dropped its own.
  g_object_unref(compilation->cancellable);
  // Balances webkit_user_content_filter_store_new in CompileContentRules: the store lives exactly
  // as long as the save.
  g_object_unref(store);
  delete compilation;
}

// Returning TRUE marks the signal handled, so no later handler picks a destination for the
// cancelled download.
gboolean OnDecideDestination(WebKitDownload* download, gchar* /*suggested*/, gpointer /*data*/) {
  webkit_download_cancel(download);
  return TRUE;  // no destination: nothing is written
}

void OnDownloadStarted(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer /*data*/) {
  // Connected before the cancel, so a download that still reaches the destination step is
  // cancelled there as well.
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
  webkit_download_cancel(download);
}

}  // namespace

bool ApplyContainmentSettings(WebKitSettings* settings) {
  webkit_settings_set_disable_web_security(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  // Counts matched identifiers; if the engine lists only 7 of the 8 names, switched ends at 7 and
  // the result is false.
  std::size_t switched = 0;
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    for (const std::string_view off : kFeaturesOff) {
      // The null check comes first because building a string_view from a null pointer is
      // undefined.
      if (id != nullptr && off == id) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
        ++switched;
      }
    }
  }
  webkit_feature_list_unref(features);
  // The feature objects came from the list, so nothing read from it is kept once it is released.
  return switched == kFeaturesOff.size();
}

void AllowCrossOriginReads(WebKitWebView* view) {
  // The API takes a null-terminated array; each pattern matches any host and any path of its
  // scheme.
  const char* const every_web_resource[] = {"http://*/*", "https://*/*", nullptr};
  webkit_web_view_set_cors_allowlist(view, every_web_resource);
}

void CompileContentRules(const std::string& folder, const std::string& rules,
                         GCancellable* cancellable,
                         std::function<void(WebKitUserContentFilter*)> done) {
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
  // g_bytes_new copies the rules, so the caller's string need not outlive the call.
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  // cancellable must be a real object, since it is referenced here; done is moved into the heap
  // block that the callback owns.
  auto* compilation = new Compilation{G_CANCELLABLE(g_object_ref(cancellable)), std::move(done)};
  webkit_user_content_filter_store_save(store, "policy", source, cancellable, OnRulesCompiled,
                                        compilation);
  g_bytes_unref(source);
}

void RefuseDownloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

// Drops parameters after ';' and trailing spaces, lowercases, then compares: "Image/SVG+XML;
// charset=utf-8" gives "image/svg+xml", which ends with "+xml", so true. A missing MIME type gives
// false.
bool IsXmlDocument(WebKitURIResponse* response) {
  const char* type = webkit_uri_response_get_mime_type(response);
  if (type == nullptr) return false;
  std::string_view mime = type;
  // With no ';', find returns npos and substr keeps the whole string.
  mime = mime.substr(0, mime.find(';'));
  while (!mime.empty() && mime.back() == ' ') mime.remove_suffix(1);
  const std::string lower = AsciiLower(mime);
  return lower == "text/xml" || lower == "application/xml" || lower.ends_with("+xml") ||
         lower == "text/xsl";
}

// False when there are no HTTP headers or no Content-Disposition. Otherwise the disposition type
// is cut at ';', trimmed of spaces and tabs and compared ignoring case: " Attachment ;
// filename=a.pdf" gives "Attachment", so true, while "inline" gives false.
bool IsAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (headers == nullptr) return false;
  const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition");
  if (disposition == nullptr) return false;
  std::string_view type = disposition;
  type = type.substr(0, type.find(';'));
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!type.empty() && blank(type.front())) type.remove_prefix(1);
  while (!type.empty() && blank(type.back())) type.remove_suffix(1);
  return EqualsIgnoreAsciiCase(type, "attachment");
}

}  // namespace tavrin::platform::WebView
