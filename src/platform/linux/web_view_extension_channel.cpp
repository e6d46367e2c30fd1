// The channel between a host and the extension in its web processes: the
// start data every web process gets, the messages both ways, and the answers
// to the requests the extension refused.
#include <optional>

#include "platform/linux/install_layout_linux.h"
#include "platform/linux/web_extension_protocol.h"
#include "platform/linux/web_view_webkit.h"

namespace tavrin::platform::WebView::webkit {

namespace ext = tavrin::platform::web_extension;

namespace {

// Yields the text only when the parameters are a GVariant string; any other shape gives nullopt,
// so callers ignore the message.
std::optional<std::string> StringParameter(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    return std::nullopt;
  }
  return std::string(g_variant_get_string(parameters, nullptr));
}

// Runs before the extension of each new web process starts. It passes the full start data, or only
// a marker that the data follows later through SendStartData.
void OnInitializeWebExtensions(WebKitWebContext* context, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  try {
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, state->startDataFollows ? ext::PackStartDataFollows()
                                         : ext::PackStartData(state->host.Pages().start));
  } catch (...) {
    // Without start data the web process refuses every request.
  }
}

// The init window learned a new platform origin in one web process: the
// others follow.
void SetApiBase(HostState& state, const std::string& origin) {
  // A report of the current origin changes nothing and is not broadcast again.
  if (origin == state.host.Pages().start.apiBaseUrl) return;
  state.host.ApiBaseLearned(origin);
  // Order: the host records the origin, every web process is told, and then the callback runs.
  webkit_web_context_send_message_to_all_extensions(
      state.context,
      webkit_user_message_new(ext::kSetApiBaseMessage, g_variant_new_string(origin.c_str())));
  if (state.host.onOriginLearned) state.host.onOriginLearned(origin);
}

void OnReady(HostState& state, WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // Only a (uint32, boolean) tuple of pid and policy acceptance is read; any other shape is
  // ignored.
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ub)"))) return;
  guint32 pid = 0;
  gboolean accepted = FALSE;
  g_variant_get(parameters, "(ub)", &pid, &accepted);
  // A pid of 0 is not recorded, but the policy word is still passed on.
  if (pid > 0) state.webProcesses.insert(static_cast<pid_t>(pid));
  state.host.PolicyWord(accepted != FALSE);
}

// FALSE for unknown names leaves the message unhandled; TRUE marks it handled, even when a handler
// threw.
gboolean OnExtensionMessage(WebKitWebContext* /*context*/, WebKitUserMessage* message,
                            gpointer data) {
  auto* state = static_cast<HostState*>(data);
  try {
    const std::string name = webkit_user_message_get_name(message);
    if (name == ext::kReadyMessage) {
      OnReady(*state, message);
    } else if (name == ext::kStartedMessage) {
      // Known to Close from now on; its word on the policy comes later.
      GVariant* pid = webkit_user_message_get_parameters(message);
      if (pid != nullptr && g_variant_is_of_type(pid, G_VARIANT_TYPE_UINT32) &&
          g_variant_get_uint32(pid) > 0) {
        state->webProcesses.insert(static_cast<pid_t>(g_variant_get_uint32(pid)));
      }
    } else if (name == ext::kOriginLearnedMessage) {
      const std::optional<std::string> origin = StringParameter(message);
      // Only an init window learns origins, and an empty origin is never taken.
      if (origin && state->host.Pages().start.window == WindowKind::kInit && !origin->empty()) {
        SetApiBase(*state, *origin);
      }
    } else if (name == ext::kPinFailureMessage) {
      const std::optional<std::string> host = StringParameter(message);
      if (host && state->host.onPinFailure) state->host.onPinFailure(*host);
    } else {
      return FALSE;
    }
  } catch (...) {
  }
  return TRUE;
}

// A message the main frame's page posted (the extension sends the view
// nothing else).
gboolean OnPageMessage(WebKitWebView* /*view*/, WebKitUserMessage* message, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  try {
    if (g_strcmp0(webkit_user_message_get_name(message), ext::kPageMessage) != 0) return FALSE;
    const std::optional<std::string> text = StringParameter(message);
    if (text && state->host.onWebMessage) state->host.onWebMessage(*text);
  } catch (...) {
  }
  return TRUE;
}

// Refused requests are answered here, without any network.
void AnswerRefused(WebKitURISchemeRequest* request, gpointer /*data*/) {
  // The refusal reason comes from the refused address; one that cannot be parsed counts as
  // kBlocked.
  const RefusalAnswer answer =
      AnswerTo(ext::RefusalOfAddress(webkit_uri_scheme_request_get_uri(request))
                   .value_or(RefusalReason::kBlocked));
  // An empty body of length 0: only the status, text and type carry the answer.
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  // A refused navigation's answer is never shown: the response policy keeps
  // the page instead.
  webkit_uri_scheme_response_set_status(response, answer.status, answer.text);
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", "text/plain");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // finish holds what it needs, so the references made here are dropped.
  g_object_unref(response);
  g_object_unref(empty);
}

}  // namespace

// An empty folder gives false without touching the file system; only a regular file counts as
// present.
bool ExtensionPresent(const std::string& folder) {
  if (folder.empty()) return false;
  const std::string file = folder + "/" + std::string(install_layout::kWebExtensionFile);
  return g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR) != FALSE;
}

void OpenExtensionChannel(HostState& state) {
  WebKitWebContext* context = state.context;
  webkit_web_context_set_web_extensions_directory(context, state.extensionFolder.c_str());
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions),
                   &state);
  g_signal_connect(context, "user-message-received", G_CALLBACK(OnExtensionMessage), &state);
  webkit_web_context_register_uri_scheme(context, ext::kRefusedScheme, AnswerRefused, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // As a secure scheme, the refusal address loads from secure pages. As a CORS-enabled one,
  // cross-origin fetches receive its answer.
  webkit_security_manager_register_uri_scheme_as_secure(security, ext::kRefusedScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ext::kRefusedScheme);
}

void SendStartData(HostState& state) {
  // Runs at most once per flag: clearing it turns later calls into no-ops, and nothing is sent
  // before a context exists.
  if (!state.startDataFollows || state.context == nullptr) return;
  state.startDataFollows = false;
  webkit_web_context_send_message_to_all_extensions(
      state.context, webkit_user_message_new(ext::kStartDataMessage,
                                             ext::PackStartData(state.host.Pages().start)));
}

void ListenToPageMessages(HostState& state) {
  // The data pointer is the state, so ReleaseEngine can disconnect this handler by data.
  g_signal_connect(state.view, "user-message-received", G_CALLBACK(OnPageMessage), &state);
}

}  // namespace tavrin::platform::WebView::webkit
