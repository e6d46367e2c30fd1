/*
 * Stands in for the runtime's web view: it records what the host asks of it and browses nothing.
 * Each method goes through WebView::Enter, which passes the call to the engine and refuses it with
 * RPC_E_WRONG_THREAD or, once the view is closed, ERROR_INVALID_STATE. Navigations, scripts,
 * filters, posted messages and print calls go into the engine's shared record, where the test
 * reads them; values the host reads back (source, browser process id, can-go-back, print result)
 * come from the engine's knobs. The completions of AddScriptToExecuteOnDocumentCreated and Print
 * are posted to the thread's message loop, so they reach the host only after the call has returned
 * and messages run.
 */
#include "web_view.h"

#include <nlohmann/json.hpp>

#include "engine.h"
#include "environment.h"
#include "print_settings.h"
#include "web_resource.h"

namespace tavrin::standin {

namespace {

// Every method answers this once the view is closed; Enter still passes the call to the engine,
// marked "(closed)".
constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
// The runtime refuses longer HTML for NavigateToString.
constexpr std::size_t kMostHtml = 2 * 1024 * 1024;

// A program run under test (no test beside it to read the record) has its
// navigations written, one JSON line each, to the file that
// TAVRIN_STANDIN_NAVIGATIONS names.
void Note(const Navigation& navigation) {
  // The navigation always goes into the record; the file is written only when the variable is set
  // and its value fits the buffer.
  TheEngine().record().navigations.push_back(navigation);
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"TAVRIN_STANDIN_NAVIGATIONS", path, MAX_PATH);
  // GetEnvironmentVariableW gives 0 when the variable is unset and MAX_PATH or more when the
  // buffer is too small, so a longer path writes no file.
  if (length == 0 || length >= MAX_PATH) return;
  nlohmann::json headers = nlohmann::json::object();
  // Headers become one JSON object, so of repeated names only the last stays: "A: 1" then "A: 2"
  // gives {"A":"2"}.
  for (const Header& header : navigation.headers) headers[header.name] = header.value;
  // The replace handler puts replacement characters for invalid UTF-8 instead of throwing, so such
  // a URI still gets its line.
  const std::string line = nlohmann::json{{"how", navigation.how},
                                          {"uri", navigation.uri},
                                          {"method", navigation.method},
                                          {"headers", headers}}
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                           "\n";
  // Opened for appending and created when missing, once per navigation, so each navigation of the
  // run adds its line after the earlier ones.
  const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// The request NavigateWithWebResourceRequest was given, read through its
// interface (the host may hand one of its own).
Navigation ReadRequest(ICoreWebView2WebResourceRequest* request) {
  Navigation navigation;
  navigation.how = "NavigateWithWebResourceRequest";
  // The engine's own request is read from its fields directly, without Enter, so the reading adds
  // no line to the record.
  if (auto* ours = Ours<WebResourceRequest>(request)) {
    navigation.uri = ours->Uri();
    navigation.method = ours->Method();
    navigation.headers = ours->HeadersNow();
    navigation.body = ours->Body();
    return navigation;
  }
  // Any other request is read through its getters; its body is read from the stream's start, with
  // the position put back.
  navigation.uri = ReadText([&](LPWSTR* out) { return request->get_Uri(out); });
  navigation.method = ReadText([&](LPWSTR* out) { return request->get_Method(out); });
  ICoreWebView2HttpRequestHeaders* headers = nullptr;
  if (SUCCEEDED(request->get_Headers(&headers)) && headers != nullptr) {
    const ComPtr<ICoreWebView2HttpRequestHeaders> held(headers);
    ICoreWebView2HttpHeadersCollectionIterator* iterator = nullptr;
    if (SUCCEEDED(held->GetIterator(&iterator))) {
      const ComPtr<ICoreWebView2HttpHeadersCollectionIterator> walked(iterator);
      navigation.headers = ReadHeaders(walked.get());
    }
  }
  IStream* content = nullptr;
  if (SUCCEEDED(request->get_Content(&content)) && content != nullptr) {
    const ComPtr<IStream> held(content);
    navigation.body = ReadStream(held.get());
  }
  return navigation;
}

// The printer name and the settings the host put, read through the
// settings' interface when they are not the environment's.
PrintCall ReadPrintSettings(ICoreWebView2PrintSettings* settings) {
  PrintCall call;
  // Only the engine's own settings know the puts made on them; for other settings only the printer
  // name is read, and only when they offer ICoreWebView2PrintSettings2, so settingsPut stays
  // empty. Null settings give an empty PrintCall.
  if (auto* ours = Ours<PrintSettings>(settings)) {
    call.printerName = ours->PrinterName();
    call.settingsPut = ours->Puts();
    return call;
  }
  ICoreWebView2PrintSettings2* second = nullptr;
  if (settings != nullptr &&
      SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2PrintSettings2,
                                         reinterpret_cast<void**>(&second))) &&
      second != nullptr) {
    const ComPtr<ICoreWebView2PrintSettings2> held(second);
    call.printerName = ReadText([&](LPWSTR* out) { return held->get_PrinterName(out); });
  }
  return call;
}

std::string KindsText(std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kinds) {
  // Empty for the forms without source kinds, so their record line ends at the context; with kinds
  // it adds " kinds=" and the flags as a number.
  return kinds ? " kinds=" + std::to_string(static_cast<unsigned>(*kinds)) : std::string();
}

}  // namespace

// Each web view gets its own Settings and CookieManager, so puts on an earlier view's settings
// stay apart from the current one's.
WebView::WebView(ComPtr<Environment> environment)
    : environment_(std::move(environment)),
      settings_(Make<Settings>()),
      cookies_(Make<CookieManager>()) {}

bool WebView::Enter(const std::string& call, HRESULT& answer) const {
  // The engine's thread check comes first, so a call from another thread answers
  // RPC_E_WRONG_THREAD even on a closed view; the record line carries "(closed)" whenever the view
  // is closed.
  if (!TheEngine().Enter("WebView." + call + (closed_ ? " (closed)" : ""))) {
    answer = RPC_E_WRONG_THREAD;
    return false;
  }
  if (closed_) {
    answer = kClosed;
    return false;
  }
  return true;
}

template <class Handler>
HRESULT WebView::Add(const char* event, Handler* handler, EventRegistrationToken* token) {
  HRESULT answer = S_OK;
  // A null token is marked "(no token)" in the record and passed on to events_ as it is.
  if (!Enter(std::string("add_") + event + (token ? "" : " (no token)"), answer)) return answer;
  return events_.Add(event, handler, token);
}

HRESULT WebView::Remove(const char* event, EventRegistrationToken token) {
  HRESULT answer = S_OK;
  if (!Enter(std::string("remove_") + event, answer)) return answer;
  return events_.Remove(event, token);
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  HRESULT answer = S_OK;
  if (!Enter("get_Settings", answer)) return answer;
  return GiveOut(settings_.get(), settings);
}

HRESULT WebView::get_Source(LPWSTR* uri) {
  HRESULT answer = S_OK;
  if (!Enter("get_Source", answer)) return answer;
  // Answers the source knob set by SetSource; navigating does not change it.
  return GiveOutText(TheEngine().knobs().source, uri);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  const std::string text = Utf8(uri);
  HRESULT answer = S_OK;
  if (!Enter("Navigate " + Brief(text), answer)) return answer;
  // Enter has already recorded the call, so a null URI shows in Calls but not in Navigations.
  if (uri == nullptr) return E_INVALIDARG;
  // A plain navigation is noted as a GET with no headers or body.
  Note({"Navigate", text, "GET", {}, {}});
  return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
  const std::string text = Utf8(html);
  HRESULT answer = S_OK;
  if (!Enter("NavigateToString " + Brief(text), answer)) return answer;
  // The limit counts UTF-8 bytes: 2,097,152 bytes pass, one more answers E_INVALIDARG, as a null
  // pointer does.
  if (html == nullptr || text.size() > kMostHtml) return E_INVALIDARG;
  // The HTML goes in uri and the method stays empty.
  Note({"NavigateToString", text, {}, {}, {}});
  return S_OK;
}

HRESULT WebView::NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) {
  HRESULT answer = S_OK;
  if (!Enter("NavigateWithWebResourceRequest", answer)) return answer;
  if (request == nullptr) return E_INVALIDARG;
  Note(ReadRequest(request));
  return S_OK;
}

// The id comes later, from the message loop, as the runtime gives it.
HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  const std::string text = Utf8(script);
  HRESULT answer = S_OK;
  if (!Enter("AddScriptToExecuteOnDocumentCreated " + Brief(text), answer)) return answer;
  if (script == nullptr) return E_INVALIDARG;
  std::vector<Script>& scripts = TheEngine().record().scripts;
  // Ids count every script ever added, removed ones included, so none is reused: the first is "1",
  // and the third is "3" even after "2" was removed.
  const std::string id = std::to_string(scripts.size() + 1);
  scripts.push_back({id, text, false});
  if (handler != nullptr) {
    // The handler gets S_OK and the id only once the thread's messages run, for instance through
    // Pump, never inside this call.
    TheEngine().Post([handler = Keep(handler), id] { handler->Invoke(S_OK, Wide(id).c_str()); });
  }
  return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
  const std::string text = Utf8(id);
  HRESULT answer = S_OK;
  if (!Enter("RemoveScriptToExecuteOnDocumentCreated " + text, answer)) return answer;
  // Marks every script with that id; an unknown id still answers S_OK.
  for (Script& script : TheEngine().record().scripts) {
    if (script.id == text) script.removed = true;
  }
  return S_OK;
}

HRESULT WebView::Reload() {
  HRESULT answer = S_OK;
  if (!Enter("Reload", answer)) return answer;
  // Reload, GoBack and Stop are only recorded; none changes the navigations, the source or the
  // can-go-back knob.
  return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
  const std::string text = Utf8(json);
  HRESULT answer = S_OK;
  if (!Enter("PostWebMessageAsJson " + Brief(text), answer)) return answer;
  // Parsed without exceptions; text that is not JSON, such as "{", answers E_INVALIDARG and is not
  // recorded.
  if (json == nullptr || nlohmann::json::parse(text, nullptr, false).is_discarded()) {
    return E_INVALIDARG;
  }
  TheEngine().record().postedJson.push_back(text);
  return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR message) {
  const std::string text = Utf8(message);
  HRESULT answer = S_OK;
  if (!Enter("PostWebMessageAsString " + Brief(text), answer)) return answer;
  // Stored as a JSON string, so PostedJson holds JSON for both forms: the text hi is kept as "hi"
  // with its quotes.
  TheEngine().record().postedJson.push_back(nlohmann::json(text).dump());
  return S_OK;
}

HRESULT WebView::get_BrowserProcessId(UINT32* id) {
  HRESULT answer = S_OK;
  if (!Enter("get_BrowserProcessId", answer)) return answer;
  if (id == nullptr) return E_POINTER;
  *id = TheEngine().knobs().browserProcessId;
  return S_OK;
}

HRESULT WebView::get_CanGoBack(BOOL* canGoBack) {
  HRESULT answer = S_OK;
  if (!Enter("get_CanGoBack", answer)) return answer;
  if (canGoBack == nullptr) return E_POINTER;
  *canGoBack = TheEngine().knobs().canGoBack;
  return S_OK;
}

HRESULT WebView::GoBack() {
  HRESULT answer = S_OK;
  if (!Enter("GoBack", answer)) return answer;
  return S_OK;
}

HRESULT WebView::Stop() {
  HRESULT answer = S_OK;
  if (!Enter("Stop", answer)) return answer;
  return S_OK;
}

HRESULT WebView::AddFilter(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                           std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kinds) {
  HRESULT answer = S_OK;
  if (!Enter("AddWebResourceRequestedFilter " + uri + " context=" + std::to_string(context) +
                 KindsText(kinds),
             answer)) {
    return answer;
  }
  TheEngine().record().filters.push_back({uri, context, kinds, false});
  return S_OK;
}

HRESULT WebView::RemoveFilter(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                              std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kinds) {
  HRESULT answer = S_OK;
  if (!Enter("RemoveWebResourceRequestedFilter " + uri + " context=" + std::to_string(context) +
                 KindsText(kinds),
             answer)) {
    return answer;
  }
  // Only the first live filter equal in uri, context and source kinds is marked, so two equal adds
  // need two removes. Unset kinds match only unset kinds: a filter added with source kinds is not
  // removed through RemoveWebResourceRequestedFilter.
  for (ResourceFilter& filter : TheEngine().record().filters) {
    if (!filter.removed && filter.uri == uri && filter.context == context &&
        filter.sourceKinds == kinds) {
      // Removed filters stay in the record, flagged, so Filters() shows what was added and what
      // was removed.
      filter.removed = true;
      return S_OK;
    }
  }
  // The runtime answers a filter it does not hold so.
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  // The ICoreWebView2 form records no source kinds, which RemoveFilter then has to match.
  return AddFilter(Utf8(uri), context, std::nullopt);
}

HRESULT WebView::RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  return RemoveFilter(Utf8(uri), context, std::nullopt);
}

HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  return AddFilter(Utf8(uri), context, kinds);
}

HRESULT WebView::RemoveWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  return RemoveFilter(Utf8(uri), context, kinds);
}

HRESULT WebView::get_Environment(ICoreWebView2Environment** environment) {
  HRESULT answer = S_OK;
  if (!Enter("get_Environment", answer)) return answer;
  return GiveOut(environment_.get(), environment);
}

HRESULT WebView::get_CookieManager(ICoreWebView2CookieManager** manager) {
  HRESULT answer = S_OK;
  if (!Enter("get_CookieManager", answer)) return answer;
  return GiveOut(cookies_.get(), manager);
}

// Completes later, from the message loop, as the test chose.
HRESULT WebView::Print(ICoreWebView2PrintSettings* settings,
                       ICoreWebView2PrintCompletedHandler* handler) {
  HRESULT answer = S_OK;
  if (!Enter("Print", answer)) return answer;
  Engine& engine = TheEngine();
  // The print is recorded whether or not a handler is given.
  engine.record().prints.push_back(ReadPrintSettings(settings));
  if (handler != nullptr) {
    // Result and status are read now, so a SetPrintResult made after this call does not change
    // this completion.
    const HRESULT result = engine.knobs().printResult;
    const COREWEBVIEW2_PRINT_STATUS status = engine.knobs().printStatus;
    engine.Post([handler = Keep(handler), result, status] { handler->Invoke(result, status); });
  }
  return S_OK;
}

}  // namespace tavrin::standin
