// The web-process side of the web host: every request a page makes passes
// through send-request here, before it reaches the network, and gets the
// verdict of the request policy; every frame gets window.chrome.webview, which only
// the main frame's page can use to reach the host. Configuration comes only
// from the start-up data and from the host's user messages.
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/web_extension_protocol.h"
#include "player/request_policy.h"
#include "player/web_extension/page_policy.h"
#include "player/web_messages.h"

// Compiled in from page_bridge.js, page_limits.js and viewer_gestures.js.
extern const char kPageBridgeScriptText[];
extern const char kPageLimitsScriptText[];
extern const char kViewerGesturesScriptText[];

namespace tavrin::platform::web_extension {
namespace {

// Both live as long as the web process. Without a policy (start data missing
// or malformed) every request is refused.
WebKitWebExtension* g_extension = nullptr;
RequestPolicy* g_policy = nullptr;
// Started ahead of its pages: the start data come by message.
bool g_start_data_follows = false;
// Synchronous loads under way (a page's synchronous XMLHttpRequest): the
// script blocks in them, so a request that arrives meanwhile is theirs.
int g_synchronous_loads = 0;

void TellHost(const char* name, GVariant* parameters) {
  webkit_web_extension_send_message_to_context(
      g_extension, webkit_user_message_new(name, parameters), nullptr, nullptr, nullptr);
}

void TellHost(const char* name, const std::string& text) {
  TellHost(name, g_variant_new_string(text.c_str()));
}

void Refuse(WebKitURIRequest* request, const char* answer) {
  webkit_uri_request_set_uri(request, answer);
}

gboolean OnSendRequest(WebKitWebPage* /*page*/, WebKitURIRequest* request,
                       WebKitURIResponse* redirectedResponse, gpointer data) {
  try {
    if (g_policy == nullptr) {
      Refuse(request, kRefusedBlocked);
      return FALSE;
    }
    const char* uri = webkit_uri_request_get_uri(request);
    if (uri == nullptr) return FALSE;
    std::optional<std::string> redirected_from;
    if (redirectedResponse != nullptr) {
      const char* from = webkit_uri_response_get_uri(redirectedResponse);
      redirected_from = from != nullptr ? from : "";
    }
    SoupMessageHeaders* sent = webkit_uri_request_get_http_headers(request);
    const char* accept = sent != nullptr ? soup_message_headers_get_one(sent, "Accept") : nullptr;
    PageRequest page_request;
    page_request.uri = uri;
    page_request.mainDocument =
        static_cast<MainFrameTracker*>(data)->IsMainDocument(uri, redirected_from);
    page_request.synchronous = g_synchronous_loads > 0;
    page_request.transformStylesheet = accept != nullptr && AcceptsStylesheetTransform(accept);
    RequestVerdict verdict = g_policy->Decide(page_request);

    if (!verdict.learnedOrigin.empty()) TellHost(kOriginLearnedMessage, verdict.learnedOrigin);
    if (!verdict.pinFailureHost.empty()) TellHost(kPinFailureMessage, verdict.pinFailureHost);
    if (verdict.refusal) {
      Refuse(request, RefusedAddress(*verdict.refusal));
      return FALSE;
    }
    // Non-HTTP requests (data:, blob:) have no headers and get none. A
    // redirect's request starts with the headers of the one before it.
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    if (headers != nullptr) {
      for (const std::string& name : verdict.removeHeaders) {
        soup_message_headers_remove(headers, name.c_str());
      }
      for (const platform::RequestHeader& header : verdict.headers) {
        soup_message_headers_replace(headers, header.name.c_str(), header.value.c_str());
      }
    }
  } catch (...) {
    Refuse(request, kRefusedBlocked);
  }
  return FALSE;
}

void OnPageUriChanged(WebKitWebPage* page, GParamSpec* /*property*/, gpointer data) {
  try {
    const char* uri = webkit_web_page_get_uri(page);
    static_cast<MainFrameTracker*>(data)->MainFrameStarted(uri != nullptr ? uri : "");
  } catch (...) {
  }
}

// A page message from the main frame, on its way to the window's handler.
void SendPageMessage(const char* text, gpointer pageId) {
  if (text == nullptr || g_extension == nullptr) return;
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(pageId));
  if (page == nullptr) return;
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(kPageMessage, g_variant_new_string(text)), nullptr, nullptr,
      nullptr);
}

void DropPageMessage(const char* /*text*/) {}

// From the PDF viewer of the main content: only a print request made with the
// learner's own click or key press gets through, never the document's own
// call (an open action that prints).
void SendViewerMessage(const char* text, gboolean byGesture, gpointer pageId) {
  if (text == nullptr || (IsPrintRequestMessage(text) && !byGesture)) return;
  SendPageMessage(text, pageId);
}

void MarkSynchronous(gboolean started) {
  if (started) {
    ++g_synchronous_loads;
  } else if (g_synchronous_loads > 0) {
    --g_synchronous_loads;
  }
}

// Evaluates a script that reads as a function, and calls it with argument.
JSCValue* CallScript(JSCContext* context, const char* script, JSCValue* argument) {
  g_autoptr(JSCValue) function = jsc_context_evaluate(context, script, -1);
  if (function == nullptr || !jsc_value_is_function(function)) return nullptr;
  return jsc_value_function_call(function, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
}

// Whether the frame is the engine's PDF viewer showing the main content: the
// viewer of a PDF that is the main document is the main frame's own child.
// A viewer deeper down shows a PDF some frame embedded.
bool IsMainContentViewer(JSCContext* context, WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  if (uri == nullptr || !g_str_has_prefix(uri, kPdfViewerPrefix)) return false;
  g_autoptr(JSCValue) child =
      jsc_context_evaluate(context, "window.parent !== window && window.parent === window.top", -1);
  return child != nullptr && jsc_value_to_boolean(child);
}

// Messages reach the host from the main frame only, as the page's own, and
// from the engine's PDF viewer of the main content, whose print button the
// learner uses. Every other frame gets the same object, whose messages go
// nowhere: a nested frame, whatever its origin, cannot print, resize the
// window or talk to the host, and the same-origin rule keeps it away from the
// main frame's object.
void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer /*data*/) {
  try {
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
    if (context == nullptr) return;
    const gpointer page_id = GUINT_TO_POINTER(webkit_web_page_get_id(page));
    g_autoptr(JSCValue) send = nullptr;
    if (webkit_frame_is_main_frame(frame)) {
      send = jsc_value_new_function(context, nullptr, G_CALLBACK(SendPageMessage), page_id, nullptr,
                                    G_TYPE_NONE, 1, G_TYPE_STRING);
    } else if (IsMainContentViewer(context, frame)) {
      g_autoptr(JSCValue) viewer =
          jsc_value_new_function(context, nullptr, G_CALLBACK(SendViewerMessage), page_id, nullptr,
                                 G_TYPE_NONE, 2, G_TYPE_STRING, G_TYPE_BOOLEAN);
      send = CallScript(context, kViewerGesturesScriptText, viewer);
    }
    if (send == nullptr) {
      send = jsc_value_new_function(context, nullptr, G_CALLBACK(DropPageMessage), nullptr, nullptr,
                                    G_TYPE_NONE, 1, G_TYPE_STRING);
    }
    g_autoptr(JSCValue) bridged = CallScript(context, kPageBridgeScriptText, send);
    g_autoptr(JSCValue) synchronous =
        jsc_value_new_function(context, nullptr, G_CALLBACK(MarkSynchronous), nullptr, nullptr,
                               G_TYPE_NONE, 1, G_TYPE_BOOLEAN);
    g_autoptr(JSCValue) limited = CallScript(context, kPageLimitsScriptText, synchronous);
  } catch (...) {
  }
}

void OnPageCreated(WebKitWebExtension* /*extension*/, WebKitWebPage* page, gpointer /*data*/) {
  auto* tracker = new MainFrameTracker();
  g_object_set_data_full(G_OBJECT(page), "tavrin-main-frame-tracker", tracker,
                         [](gpointer p) { delete static_cast<MainFrameTracker*>(p); });
  g_signal_connect(page, "notify::uri", G_CALLBACK(OnPageUriChanged), tracker);
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), tracker);
}

void TakeStartData(GVariant* data);

gboolean OnHostMessage(WebKitWebExtension* /*extension*/, WebKitUserMessage* message,
                       gpointer /*data*/) {
  try {
    const char* name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (g_strcmp0(name, kStartDataMessage) == 0) {
      // Once, and only in a process that started without its data.
      if (g_start_data_follows) {
        g_start_data_follows = false;
        TakeStartData(parameters);
      }
      return TRUE;
    }
    if (g_strcmp0(name, kSetApiBaseMessage) != 0) return FALSE;
    if (g_policy != nullptr && parameters != nullptr &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
      g_policy->SetApiBase(g_variant_get_string(parameters, nullptr));
    }
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

void TellReady(bool accepted) {
  TellHost(kReadyMessage, g_variant_new("(ub)", static_cast<guint32>(getpid()), accepted));
}

// Puts the policy of the start data in force, if they are sound, and tells
// the host whether it did.
void TakeStartData(GVariant* data) {
  std::optional<StartData> start = UnpackStartData(data);
  // No pin check before a request: every connection the engine opens meets
  // the pins in its own handshake, in the network process.
  if (start) g_policy = new RequestPolicy(std::move(*start), {});
  TellReady(g_policy != nullptr);
}

void Start(WebKitWebExtension* extension, GVariant* userData) {
  g_extension = extension;
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(OnHostMessage), nullptr);
  // A process started ahead of its pages gets its start data by message;
  // until then every request is refused.
  g_start_data_follows = StartDataFollows(userData);
  if (g_start_data_follows) {
    TellHost(kStartedMessage, g_variant_new_uint32(static_cast<guint32>(getpid())));
  } else {
    TakeStartData(userData);
  }
}

void StartFailed() {
  delete g_policy;
  g_policy = nullptr;
  if (g_extension != nullptr) TellReady(false);
}

}  // namespace
}  // namespace tavrin::platform::web_extension

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
  try {
    tavrin::platform::web_extension::Start(extension, const_cast<GVariant*>(userData));
  } catch (...) {
    // Without a policy every request is refused, and the host is told.
    tavrin::platform::web_extension::StartFailed();
  }
}
