// The web host on WebView2: the engine calls the engine-neutral half makes
// (start-up, closing, driving the view). The other jobs are in the files
// webview2_host.h names.
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>

#include <nlohmann/json.hpp>
#include <set>

#include "platform/main_thread_queue.h"
#include "platform/module_path.h"
#include "platform/printers.h"
#include "platform/windows/printer_dialog_windows.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/webview2_host.h"
#include "platform/windows/webview2_runtime.h"

namespace tavrin::platform::WebView {

namespace webview2 {

using platform::webview2::EngineString;
using platform::webview2::MakeHandler;
using platform::webview2::QueryAs;

namespace {

// PrepareDataFolder appends this to the folder's path and opens it to prove the folder can be
// written; delete-on-close removes the file once the probe's handle is released.
constexpr wchar_t kWriteTestName[] = L"\\.mivora_write_test";

// The hosts alive now (main thread only), for the reports that come from
// outside any one host.
std::set<WebView2Host*>& LiveHosts() {
  // The constructor inserts and the destructor erases, so every pointer in the set names a host
  // not yet destroyed.
  static std::set<WebView2Host*> hosts;
  return hosts;
}

// The user's local application-data folder.
std::wstring LocalDataFolder() {
  PWSTR raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
  // Taking ownership before any check means CoTaskMemFree runs on every path, failure included;
  // the returned wstring is built from raw before owned is destroyed.
  const EngineString owned(raw);
  if (FAILED(result) || !raw) return std::wstring();
  return raw;
}

std::int32_t LastFailure() {
  // Reads the thread's last Win32 error, so it must run right after the failing call, before
  // another call can overwrite it.
  return static_cast<std::int32_t>(HRESULT_FROM_WIN32(GetLastError()));
}

}  // namespace

WebView2Host::WebView2Host(PageRequestPolicyMaker policies) : state_(*this, std::move(policies)) {
  LiveHosts().insert(this);
}

WebView2Host::~WebView2Host() {
  // Taken out of the live set before Close runs, so a report posted meanwhile skips a host that is
  // being torn down.
  LiveHosts().erase(this);
  Close(5000);
}

void WebView2Host::ReportPinFailure(const std::string& host) {
  // Dropped when the host is closed, has no view yet, or has no listener.
  if (Closed() || !state_.view || !onPinFailure) return;
  onPinFailure(host);
}

std::string WebView2Host::RuntimeText() const {
  const RuntimeLookup runtime = FindRuntime(WideFromUtf8(InstallRoot()), QueryRuntimeVersion);
  // A fixed runtime with version V gives "Fixed V"; when no version is found, the text is just the
  // runtime's kind.
  std::string text = runtime.fixed ? "Fixed" : "Evergreen";
  if (!runtime.version.empty()) text += " " + Utf8FromWide(runtime.version);
  return text;
}

bool WebView2Host::IsContainer(NativeContainer* container) const {
  // The container is treated as a window handle; any non-null value that names a live window
  // passes.
  return container && IsWindow(reinterpret_cast<HWND>(container));
}

std::vector<std::string> WebView2Host::DataFolders(const std::string& userDataSuffix,
                                                   int attempts) {
  std::wstring suffix = WideFromUtf8(userDataSuffix);
  // Forward slashes become backslashes, so PrepareDataFolder's split at the last backslash finds
  // the right parent folder.
  for (wchar_t& c : suffix) {
    if (c == L'/') c = L'\\';
  }
  // Fixed and Evergreen runtimes get differently named folders.
  const bool fixed = !FixedRuntimeFolder().empty();
  const std::wstring base =
      LocalDataFolder() + L"\\" + suffix + (fixed ? L"_Fixed_Env5" : L"_Evergreen_Env5");
  // Fresh for each start-up: the process and the time.
  const std::wstring token =
      std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount64());
  std::vector<std::string> folders;
  // Attempt 0 is the stable folder and later ones are recovery folders; with suffix A/B,
  // Evergreen, process 40, tick 900 and two attempts: ...\A\B_Evergreen_Env5, then
  // ...\A\B_Evergreen_Env5_Recovery_40_900_1. Zero or fewer attempts give an empty list.
  for (int i = 0; i < attempts; ++i) {
    folders.push_back(
        Utf8FromWide(i == 0 ? base : base + L"_Recovery_" + token + L"_" + std::to_wstring(i)));
  }
  return folders;
}

EngineStep WebView2Host::PrepareDataFolder(const std::string& folder) {
  const std::wstring wide = WideFromUtf8(folder);
  // The folders above it first (the program's own folder may not be there
  // yet); the folder itself must then be made or be there already.
  const std::size_t cut = wide.find_last_of(L'\\');
  // cut > 0 skips a path whose only backslash is its first character; the result of
  // SHCreateDirectoryExW is ignored, because CreateDirectoryW below reports any failure that
  // matters.
  if (cut != std::wstring::npos && cut > 0) {
    SHCreateDirectoryExW(nullptr, wide.substr(0, cut).c_str(), nullptr);
  }
  // A folder that already exists is accepted; any other failure ends the step with the Win32
  // error.
  if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return {LastFailure(), "CreateUserDataFolder"};
  }
  // Only whether the open succeeds matters: the temporary file goes away when probe releases its
  // handle as this function returns.
  const platform::UniqueKernelHandle probe(
      CreateFileW((wide + kWriteTestName).c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!probe) return {LastFailure(), "UserDataFolderWriteTest"};
  return {0, ""};
}

void WebView2Host::WatchContainer(NativeContainer* container) {
  // Subclasses the window so the view follows its size and moves; a null or dead handle leaves
  // nothing watched.
  WatchParent(state_, reinterpret_cast<HWND>(container));
}

EngineStep WebView2Host::StartEngine(const std::string& folder, bool pagesFollow) {
  // Nothing may load unpoliced.
  if (!state_.policies) return {kFailed, "CreateEnvironmentCall"};
  state_.pagesFollow = pagesFollow;
  return webview2::StartEngine(state_, folder);
}

void WebView2Host::AwaitAttempt(Attempt& attempt, std::chrono::seconds timeout) {
  // The engine's completions arrive as messages of this thread.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count()) * 1000ULL;
  // wake posts an empty message to the thread that calls it, so a completion can end the wait
  // below at once instead of after its full slice.
  attempt.wake = [] { PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); };
  while (!attempt.completed) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    // Each pass waits at most one second before the deadline is checked again; with 2500 ms left,
    // the wait is 1000.
    const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 1000));
    // MWMO_INPUTAVAILABLE also returns for input already in the queue, so messages seen earlier
    // but not yet removed are not left waiting.
    MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    // Dispatching stops as soon as the attempt completes, leaving any later messages to the
    // caller's loop.
    while (!attempt.completed && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The program is ending: so is the attempt, and the loop that
        // called it hears the quit too.
        PostQuitMessage(static_cast<int>(message.wParam));
        attempt.completed = true;
        attempt.code = kAborted;
        attempt.stage = "ApplicationQuitDuringInitialization";
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Cleared so that nothing posts to this thread once the wait is over.
  attempt.wake = nullptr;
}

void WebView2Host::SendStartData() {
  MakePolicy(state_);
}

void WebView2Host::ShowView() {
  // With no controller (start-up failed or the engine was released) there is nothing to show.
  if (!state_.controller) return;
  // Fitted before it is made visible, so it appears at the parent's client size.
  FitToParent(state_);
  state_.controller->put_IsVisible(TRUE);
}

void WebView2Host::ReleaseEngine() {
  webview2::ReleaseEngine(state_);
}

void WebView2Host::ShutDownEngine(unsigned timeoutMs) {
  webview2::ShutDownEngine(state_, timeoutMs);
}

void WebView2Host::Later(std::function<void()> fn, unsigned delayMs) {
  // A zero delay posts to the main thread, longer ones run on the parent's timers; DropLater drops
  // both kinds.
  state_.Later(std::move(fn), delayMs);
}

void WebView2Host::LoadUri(const std::string& url, const std::vector<RequestHeader>& headers) {
  const std::wstring wide = WideFromUtf8(url);
  auto environment2 =
      QueryAs<ICoreWebView2Environment2>(state_.environment.get(), IID_ICoreWebView2Environment2);
  auto view2 = QueryAs<ICoreWebView2_2>(state_.view.get(), IID_ICoreWebView2_2);
  // Headers need both newer interfaces; without them, or with no headers, a plain navigation is
  // made and any headers are not sent.
  if (headers.empty() || !environment2 || !view2) {
    state_.view->Navigate(wide.c_str());
    return;
  }
  std::wstring fields;
  for (const RequestHeader& header : headers) {
    // Each header becomes one CRLF-ended line: name A with value 1 gives "A: 1\r\n".
    fields += WideFromUtf8(header.name) + L": " + WideFromUtf8(header.value) + L"\r\n";
  }
  ICoreWebView2WebResourceRequest* raw = nullptr;
  // If the request cannot be built, it falls back to a plain navigation without the headers.
  if (FAILED(environment2->CreateWebResourceRequest(wide.c_str(), L"GET", nullptr, fields.c_str(),
                                                    &raw)) ||
      !raw) {
    state_.view->Navigate(wide.c_str());
    return;
  }
  const ComPtr<ICoreWebView2WebResourceRequest> request(raw);
  view2->NavigateWithWebResourceRequest(request.get());
}

void WebView2Host::LoadHtml(const std::string& html, const std::string& origin) {
  // A page with a site's origin is the answer to a navigation there, given
  // by the program itself (nothing is requested); without one, an opaque
  // document.
  if (origin.empty()) {
    state_.programDocument = {};
    state_.view->NavigateToString(WideFromUtf8(html).c_str());
    return;
  }
  state_.programDocument = {origin + "/", html};
  state_.view->Navigate(WideFromUtf8(state_.programDocument.url).c_str());
}

void WebView2Host::LoadLocalPage(const std::string& html) {
  // Always an opaque document: any stored program document is cleared first.
  state_.programDocument = {};
  state_.view->NavigateToString(WideFromUtf8(html).c_str());
}

void WebView2Host::InstallScript(const std::string& script) {
  // The engine gives each script its id later; one removed before then is
  // taken out once the id comes.
  const std::shared_ptr<int> generation = state_.generation;
  HostState* state = &state_;
  // Counted before the call; the handler lowers the count and never takes it below zero.
  ++state_.scriptsPending;
  auto handler = MakeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
      [state, weak = std::weak_ptr<int>(generation)](HRESULT result, LPCWSTR id) {
        if (weak.expired()) return S_OK;
        if (state->scriptsPending > 0) --state->scriptsPending;
        // Only a successful result with an id is recorded, and RemoveScripts can remove only
        // recorded scripts.
        if (SUCCEEDED(result) && id) state->scriptIds.emplace_back(id);
        return S_OK;
      });
  state_.view->AddScriptToExecuteOnDocumentCreated(WideFromUtf8(script).c_str(), handler.get());
}

void WebView2Host::RemoveScripts() {
  // Removes each script whose id has arrived so far, then forgets all of them.
  for (const std::wstring& id : state_.scriptIds) {
    state_.view->RemoveScriptToExecuteOnDocumentCreated(id.c_str());
  }
  state_.scriptIds.clear();
}

void WebView2Host::ApplyViewSettings() {
  webview2::ApplySettings(state_);
}

void WebView2Host::GoBackInHistory() {
  BOOL can = FALSE;
  // Goes back only when the view reports history to return to; a failed query counts as none.
  if (SUCCEEDED(state_.view->get_CanGoBack(&can)) && can) state_.view->GoBack();
}

void WebView2Host::ReloadPage() {
  state_.view->Reload();
}

void WebView2Host::PostToPage(const std::string& json) {
  state_.view->PostWebMessageAsJson(WideFromUtf8(json).c_str());
}

std::string WebView2Host::RunPrinterDialog(const std::vector<PrinterInfo>& printers) {
  return ChoosePrinter(state_, printers);
}

platform::PrinterState WebView2Host::PrinterStateOf(const std::string& printer) {
  return platform::QueryPrinterState(printer);
}

void WebView2Host::PrintTo(const std::string& printer, std::function<void(PrintJobEnd)> done) {
  PrintPage(state_, printer, std::move(done));
}

}  // namespace webview2

std::unique_ptr<WebViewHost> CreateWebViewHost(std::string /*webExtensionFolder*/,
                                               PageRequestPolicyMaker policies) {
  return std::make_unique<webview2::WebView2Host>(std::move(policies));
}

void ReportInterceptedConnection(const std::string& host) {
  // The report may come from any thread; posting moves the work to the main thread, where the set
  // of live hosts is kept.
  PostToMainThread([host] {
    // A slot may close or destroy hosts: each is looked up again.
    const std::set<webview2::WebView2Host*> hosts = webview2::LiveHosts();
    for (webview2::WebView2Host* live : hosts) {
      // A host that an earlier slot destroyed is no longer in the live set and is skipped.
      if (webview2::LiveHosts().count(live) == 0) continue;
      // A throwing slot is swallowed so the remaining hosts still get the report.
      try {
        live->ReportPinFailure(host);
      } catch (...) {
      }
    }
  });
}

}  // namespace tavrin::platform::WebView
