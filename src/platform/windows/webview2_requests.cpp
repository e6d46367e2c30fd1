// Every request of the view's pages, in every frame and worker, passes the
// window's request policy here before it leaves: refused ones are answered
// at once with nothing sent; requests to a host under a pin rule, and those
// that carry the platform's identification, are sent by the program's own
// transport (its chain checked against the pins) and the engine gets the
// answer, so the engine never connects to a pinned host itself and never
// holds the identification to carry along a redirect.
#include <windows.h>
// After windows.h:
#include <objidl.h>
#include <shlwapi.h>

#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "common/url_reading.h"
#include "platform/request_url.h"
#include "platform/windows/engine_request_answers.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/webview2_host.h"

namespace tavrin::platform::WebView::webview2 {

using platform::EngineAnswerFailure;
using platform::EngineAnswerOutcome;
using platform::EngineRequest;
using platform::EngineRequestAnswers;

using platform::webview2::MakeHandler;
using platform::webview2::QueryAs;
using platform::webview2::ReadString;
using platform::webview2::Share;

namespace {

// A request body the program sends itself is read whole first.
constexpr ULONGLONG kMaxBodyBytes = 64ull * 1024 * 1024;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

HeaderList ReadHeaders(ICoreWebView2HttpRequestHeaders* headers) {
  HeaderList all;
  ICoreWebView2HttpHeadersCollectionIterator* raw = nullptr;
  if (!headers || FAILED(headers->GetIterator(&raw)) || !raw) return all;
  const ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator(raw);
  BOOL has = FALSE;
  while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
    LPWSTR name = nullptr;
    LPWSTR value = nullptr;
    if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value)) && name) {
      all.emplace_back(Utf8FromWide(name), value ? Utf8FromWide(value) : std::string());
    }
    CoTaskMemFree(name);
    CoTaskMemFree(value);
    BOOL more = FALSE;
    if (FAILED(iterator->MoveNext(&more)) || !more) break;
  }
  return all;
}

std::string HeaderValue(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (AsciiLower(key) == AsciiLower(name)) return value;
  }
  return std::string();
}

// The request's body, or nothing when it cannot be read whole.
std::optional<std::string> ReadBody(ICoreWebView2WebResourceRequest* request) {
  IStream* raw = nullptr;
  if (FAILED(request->get_Content(&raw)) || !raw) return std::string();
  const ComPtr<IStream> stream(raw);
  std::string body;
  char chunk[16384];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(chunk, sizeof chunk, &read);
    if (FAILED(result)) return std::nullopt;
    body.append(chunk, read);
    if (body.size() > kMaxBodyBytes) return std::nullopt;
    if (result == S_FALSE || read == 0) break;
  }
  return body;
}

// Whether host is one a pin rule covers (the rule's host or below it).
bool UnderPins(const std::string& host, const std::vector<PinEntry>& pins) {
  const std::string lower = AsciiLower(host);
  for (const PinEntry& entry : pins) {
    const std::string scope = AsciiLower(entry.scope);
    if (!scope.empty() && HostMatches(lower, scope)) return true;
  }
  return false;
}

// The engine's answer in place of the network's.
void Respond(HostState& state, ICoreWebView2WebResourceRequestedEventArgs* args, int status,
             const std::string& reason, const std::string& headers, const std::string& body) {
  if (!state.environment) return;
  ComPtr<IStream> content;
  if (!body.empty()) {
    content.reset(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                    static_cast<UINT>(body.size())));
  }
  ICoreWebView2WebResourceResponse* raw = nullptr;
  if (FAILED(state.environment->CreateWebResourceResponse(content.get(), status,
                                                          WideFromUtf8(reason).c_str(),
                                                          WideFromUtf8(headers).c_str(), &raw)) ||
      !raw) {
    return;
  }
  const ComPtr<ICoreWebView2WebResourceResponse> response(raw);
  args->put_Response(response.get());
}

void Refuse(HostState& state, ICoreWebView2WebResourceRequestedEventArgs* args,
            RefusalReason reason) {
  const RefusalAnswer answer = AnswerTo(reason);
  Respond(state, args, answer.status, answer.text, "Content-Type: text/plain", std::string());
}

// The engine's cookies for a request, as its Cookie header has them.
std::string CookieHeader(ICoreWebView2CookieList* list) {
  std::string header;
  UINT32 count = 0;
  if (!list || FAILED(list->get_Count(&count))) return header;
  for (UINT32 i = 0; i < count; ++i) {
    ICoreWebView2Cookie* raw = nullptr;
    if (FAILED(list->GetValueAtIndex(i, &raw)) || !raw) continue;
    const ComPtr<ICoreWebView2Cookie> cookie(raw);
    const std::wstring name = ReadString([&](LPWSTR* out) { return cookie->get_Name(out); });
    const std::wstring value = ReadString([&](LPWSTR* out) { return cookie->get_Value(out); });
    if (name.empty()) continue;
    if (!header.empty()) header += "; ";
    header += Utf8FromWide(name) + "=" + Utf8FromWide(value);
  }
  return header;
}

// The platform's answer, or what stands for it, handed to the engine.
void Deliver(HostState& state, ICoreWebView2WebResourceRequestedEventArgs* args, bool mainDocument,
             const EngineAnswerOutcome& outcome) {
  if (outcome) {
    std::string headers;
    for (const auto& [name, value] : outcome->headers) {
      if (!headers.empty()) headers += "\r\n";
      headers += name + ": " + value;
    }
    Respond(state, args, static_cast<int>(outcome->status), outcome->reason, headers,
            outcome->body);
    return;
  }
  // No network for the main frame's page: the window's offline page at its
  // address, so reloading tries that address again. An intercepted chain
  // was reported by the pin check itself.
  if (outcome.error().kind == EngineAnswerFailure::Kind::kSendFailed && mainDocument &&
      !state.host.OfflinePage().empty()) {
    Respond(state, args, 200, "OK", "Content-Type: text/html; charset=utf-8",
            state.host.OfflinePage());
    return;
  }
  Refuse(state, args, RefusalReason::kBlocked);
}

// Sends the request over the program's own transport; the engine waits for
// the answer (a deferral) and gets it on the main thread.
void SendOurselves(HostState& state, ICoreWebView2WebResourceRequestedEventArgs* args,
                   ICoreWebView2WebResourceRequest* request, RequestUrl url, HeaderList headers,
                   bool mainDocument) {
  if (!state.answers) {
    Refuse(state, args, RefusalReason::kBlocked);
    return;
  }
  EngineRequest sent(std::move(url));
  sent.method = Utf8FromWide(ReadString([&](LPWSTR* out) { return request->get_Method(out); }));
  if (sent.method.empty()) sent.method = "GET";
  std::optional<std::string> body = ReadBody(request);
  if (!body) {
    Refuse(state, args, RefusalReason::kBlocked);
    return;
  }
  sent.body = std::move(*body);
  sent.headers = std::move(headers);
  ICoreWebView2Deferral* raw_deferral = nullptr;
  if (FAILED(args->GetDeferral(&raw_deferral)) || !raw_deferral) {
    Refuse(state, args, RefusalReason::kBlocked);
    return;
  }
  auto deferral = std::shared_ptr<ICoreWebView2Deferral>(
      raw_deferral, [](ICoreWebView2Deferral* d) { d->Release(); });
  auto held = std::shared_ptr<ICoreWebView2WebResourceRequestedEventArgs>(
      Share(args).release(), [](ICoreWebView2WebResourceRequestedEventArgs* a) { a->Release(); });
  // The answer comes on the main thread, unless the answers (and with them
  // the engine) went first.
  HostState* host_state = &state;
  auto send = [host_state, held, deferral, mainDocument](EngineRequest request) {
    if (!host_state->answers) return;
    host_state->answers->Answer(std::move(request), [host_state, held, deferral,
                                                     mainDocument](EngineAnswerOutcome outcome) {
      Deliver(*host_state, held.get(), mainDocument, outcome);
      deferral->Complete();
    });
  };
  // The engine adds its cookies only to the requests it sends itself: the
  // program's request for it carries them as the engine would have.
  auto view2 = QueryAs<ICoreWebView2_2>(state.view.get(), IID_ICoreWebView2_2);
  ICoreWebView2CookieManager* raw_cookies = nullptr;
  if (!view2 || FAILED(view2->get_CookieManager(&raw_cookies)) || !raw_cookies) {
    send(std::move(sent));
    return;
  }
  const ComPtr<ICoreWebView2CookieManager> cookies(raw_cookies);
  const std::wstring uri = ReadString([&](LPWSTR* out) { return request->get_Uri(out); });
  auto pending = std::make_shared<EngineRequest>(std::move(sent));
  auto handler = MakeHandler<ICoreWebView2GetCookiesCompletedHandler>(
      IID_ICoreWebView2GetCookiesCompletedHandler,
      [weak = std::weak_ptr<int>(state.generation), pending, send](HRESULT result,
                                                                   ICoreWebView2CookieList* list) {
        if (weak.expired()) return S_OK;
        const std::string header = SUCCEEDED(result) ? CookieHeader(list) : std::string();
        if (!header.empty()) pending->headers.emplace_back("Cookie", header);
        send(std::move(*pending));
        return S_OK;
      });
  if (FAILED(cookies->GetCookies(uri.c_str(), handler.get()))) send(std::move(*pending));
}

HRESULT OnRequest(HostState& state, ICoreWebView2WebResourceRequestedEventArgs* args) {
  ICoreWebView2WebResourceRequest* raw_request = nullptr;
  if (FAILED(args->get_Request(&raw_request)) || !raw_request) return S_OK;
  const ComPtr<ICoreWebView2WebResourceRequest> request(raw_request);
  const std::string uri =
      Utf8FromWide(ReadString([&](LPWSTR* out) { return request->get_Uri(out); }));
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
  args->get_ResourceContext(&context);

  ICoreWebView2HttpRequestHeaders* raw_headers = nullptr;
  if (FAILED(request->get_Headers(&raw_headers)) || !raw_headers) {
    Refuse(state, args, RefusalReason::kBlocked);
    return S_OK;
  }
  const ComPtr<ICoreWebView2HttpRequestHeaders> headers(raw_headers);

  // The main frame's document is the request for the address its navigation
  // announced; once.
  const bool main_document = context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT &&
                             !uri.empty() && uri == state.announcedMainDocument;
  if (main_document) state.announcedMainDocument.clear();

  // A page of the program's own at an address it chose: nothing is fetched.
  if (main_document && !state.programDocument.url.empty() && uri == state.programDocument.url) {
    const std::string html = std::move(state.programDocument.html);
    state.programDocument = {};
    Respond(state, args, 200, "OK", "Content-Type: text/html; charset=utf-8", html);
    return S_OK;
  }

  HeaderList sent_headers = ReadHeaders(headers.get());
  // No policy, no request. Hyperlink-audit pings are never sent; a service
  // worker's script never loads, so none is ever registered in the profile.
  if (!state.policy || context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING ||
      AsciiLower(HeaderValue(sent_headers, "Service-Worker")) == "script") {
    Refuse(state, args, RefusalReason::kBlocked);
    return S_OK;
  }
  PageRequest page_request;
  page_request.uri = uri;
  page_request.mainDocument = main_document;
  page_request.transformStylesheet =
      AcceptsStylesheetTransform(HeaderValue(sent_headers, "Accept"));
  RequestVerdict verdict = state.policy->Decide(page_request);

  if (!verdict.learnedOrigin.empty() && state.host.Pages().start.window == WindowKind::kInit &&
      verdict.learnedOrigin != state.host.Pages().start.apiBaseUrl) {
    state.host.ApiBaseLearned(verdict.learnedOrigin);
    const std::string origin = verdict.learnedOrigin;
    WebView2Host* host = &state.host;
    state.Later([host, origin] {
      if (host->onOriginLearned) host->onOriginLearned(origin);
    });
  }
  if (!verdict.pinFailureHost.empty()) ReportInterceptedConnection(verdict.pinFailureHost);
  if (verdict.refusal) {
    // A refused move of the main frame leaves its page where it was: the
    // engine keeps the page for an answer without content.
    if (main_document && (*verdict.refusal == RefusalReason::kNavigation ||
                          *verdict.refusal == RefusalReason::kLocal)) {
      Respond(state, args, 204, "No Content", std::string(), std::string());
      return S_OK;
    }
    Refuse(state, args, *verdict.refusal);
    return S_OK;
  }

  for (const std::string& name : verdict.removeHeaders) {
    headers->RemoveHeader(WideFromUtf8(name).c_str());
    std::erase_if(sent_headers,
                  [&](const auto& header) { return AsciiLower(header.first) == AsciiLower(name); });
  }
  for (const RequestHeader& header : verdict.headers) {
    std::erase_if(sent_headers, [&](const auto& field) {
      return AsciiLower(field.first) == AsciiLower(header.name);
    });
    sent_headers.emplace_back(header.name, header.value);
  }

  std::optional<RequestUrl> url = RequestUrl::Parse(uri);
  const bool pinned = url && UnderPins(url->host(), state.host.Pages().start.pins);
  if (pinned || verdict.identified) {
    if (!url) {
      Refuse(state, args, RefusalReason::kBlocked);
      return S_OK;
    }
    SendOurselves(state, args, request.get(), std::move(*url), std::move(sent_headers),
                  main_document);
    return S_OK;
  }
  // Anything else the engine sends itself, as the policy left it.
  for (const RequestHeader& header : verdict.headers) {
    headers->SetHeader(WideFromUtf8(header.name).c_str(), WideFromUtf8(header.value).c_str());
  }
  return S_OK;
}

}  // namespace

void MakePolicy(HostState& state) {
  if (state.policy) return;
  if (state.policies) state.policy = state.policies(state.host.Pages().start);
  if (state.policy) {
    // The program's requests for the pages say they come from the engine.
    EngineRequestAnswers::Settings settings;
    ICoreWebView2Settings* raw = nullptr;
    if (state.view && SUCCEEDED(state.view->get_Settings(&raw)) && raw) {
      const ComPtr<ICoreWebView2Settings> view_settings(raw);
      if (auto settings2 = QueryAs<ICoreWebView2Settings2>(raw, IID_ICoreWebView2Settings2)) {
        settings.userAgent =
            Utf8FromWide(ReadString([&](LPWSTR* out) { return settings2->get_UserAgent(out); }));
      }
    }
    state.answers = std::make_unique<EngineRequestAnswers>(std::move(settings));
  }
  state.host.PolicyWord(state.policy != nullptr);
}

void AddRequestHandling(HostState& state) {
  ICoreWebView2* view = state.view.get();
  // Every request of every frame, and of the pages' workers where the
  // engine can say so.
  if (auto view22 = QueryAs<ICoreWebView2_22>(view, IID_ICoreWebView2_22)) {
    view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
        L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  } else {
    view->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  auto handler = MakeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [&state](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return OnRequest(state, args);
      });
  EventRegistrationToken token{};
  if (SUCCEEDED(view->add_WebResourceRequested(handler.get(), &token))) {
    state.removeHandlers.push_back(
        [kept = std::shared_ptr<ICoreWebView2>(Share(view).release(),
                                               [](ICoreWebView2* v) { v->Release(); }),
         token] { kept->remove_WebResourceRequested(token); });
  }
  if (!state.pagesFollow) MakePolicy(state);
}

}  // namespace tavrin::platform::WebView::webview2
