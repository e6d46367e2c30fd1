/*
 * Stands in, for tests, for the runtime's environment entry point and its environment object.
 * CreateEnvironment claims the calling thread for the engine and records what the host passed and
 * what the WebView2 variables hold. It then picks a failure from the engine's knobs or from a
 * process variable, and either fails at once or posts the completion to the engine's loop. On that
 * loop a new Environment is adopted by the engine and handed to the host. Each Environment method
 * first logs itself through Engine::Enter and returns RPC_E_WRONG_THREAD when Enter fails.
 */
#include "environment.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "controller.h"
#include "engine.h"
#include "event_args.h"
#include "print_settings.h"
#include "web_resource.h"

namespace tavrin::standin {

namespace {

// Reads a process variable as UTF-8, or nothing when the size query returns 0. The first call
// gives the size with the terminator and the second gives the length without it, so the resize
// drops the terminator. For abc the buffer is 4 wide, the copy returns 3 and the string ends at 3.
std::optional<std::string> Variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length);
  return Utf8(value.c_str());
}

// A program run under test has no test in it to turn the knobs: it is told
// through its environment that environments fail, and with what.
std::optional<HRESULT> FailureAsked() {
  const std::optional<std::string> text = Variable(L"TAVRIN_STANDIN_ENVIRONMENT_FAILURE");
  if (!text) return std::nullopt;
  char* end = nullptr;
  // Base 0 lets strtoul take decimal, 0x hex or leading-0 octal, so 12 and 0xC both yield 12.
  const unsigned long code = std::strtoul(text->c_str(), &end, 0);
  // Text that is not wholly a number, such as 12x, still asks for failure, but with the generic
  // E_FAIL instead of a chosen code.
  if (end == text->c_str() || *end != '\0') return E_FAIL;
  return static_cast<HRESULT>(code);
}

std::optional<std::string> Given(PCWSTR text) {
  if (text == nullptr) return std::nullopt;
  return Utf8(text);
}

// What the host's options say, through their interfaces.
void ReadOptions(ICoreWebView2EnvironmentOptions* options, EnvironmentCall& call) {
  // Recorded first, so a test can tell a null options object apart from options whose values are
  // all unset.
  call.hadOptions = options != nullptr;
  if (options == nullptr) return;
  call.additionalBrowserArguments =
      ReadText([&](LPWSTR* out) { return options->get_AdditionalBrowserArguments(out); });
  call.language = ReadText([&](LPWSTR* out) { return options->get_Language(out); });
  call.targetCompatibleBrowserVersion =
      ReadText([&](LPWSTR* out) { return options->get_TargetCompatibleBrowserVersion(out); });
  BOOL flag = FALSE;
  // Recorded as on only when the getter succeeds and reports a nonzero flag.
  call.allowSingleSignOn =
      SUCCEEDED(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&flag)) && flag;
  ICoreWebView2EnvironmentOptions2* second = nullptr;
  // When the object lacks the second options interface, or its getter fails,
  // exclusiveUserDataFolderAccess keeps the value the call record started with.
  if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions2,
                                        reinterpret_cast<void**>(&second))) &&
      second != nullptr) {
    const ComPtr<ICoreWebView2EnvironmentOptions2> held(second);
    flag = FALSE;
    if (SUCCEEDED(held->get_ExclusiveUserDataFolderAccess(&flag))) {
      call.exclusiveUserDataFolderAccess = flag != FALSE;
    }
  }
}

}  // namespace

HRESULT CreateEnvironment(PCWSTR browserFolder, PCWSTR userDataFolder,
                          ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Engine& engine = TheEngine();
  // The runtime's objects belong to the thread that asks for them.
  engine.Own();
  // Gathers the host's arguments and the three WEBVIEW2 variables as they stand at this call, so a
  // test can check both sources.
  EnvironmentCall call;
  call.browserFolder = Given(browserFolder);
  call.userDataFolder = Given(userDataFolder);
  call.userDataFolderVariable = Variable(L"WEBVIEW2_USER_DATA_FOLDER");
  call.additionalArgumentsVariable = Variable(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
  call.browserFolderVariable = Variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  ReadOptions(options, call);
  engine.Enter("CreateCoreWebView2EnvironmentWithOptions " +
               call.userDataFolder.value_or("(null)"));

  const Knobs& knobs = engine.knobs();
  // A failure set on the engine's knobs wins. Only when none is set is the variable read, and a
  // failure asked that way always fails at the call rather than in the completion.
  std::optional<HRESULT> failure = knobs.environmentFailure;
  bool fails_at_call = knobs.environmentFailsAtCall;
  if (!failure) {
    failure = FailureAsked();
    fails_at_call = true;
  }
  // A null handler gets E_POINTER before any failure is looked at. A knob failure with
  // environmentFailsAtCall off is left out here: the call returns S_OK and the failure reaches the
  // handler later.
  if (handler == nullptr) {
    call.answer = E_POINTER;
  } else if (failure && fails_at_call) {
    call.answer = *failure;
  }
  // Pushed before returning, so failed calls are in the record too.
  engine.record().environments.push_back(call);
  if (FAILED(call.answer)) return call.answer;

  // The completion runs on the engine's loop, never inside this call, and Keep holds the handler
  // until then. A failure seen here is one not given at the call, so the handler gets it with no
  // environment.
  engine.Post([handler = Keep(handler), failure] {
    if (failure) {
      handler->Invoke(*failure, nullptr);
      return;
    }
    ComPtr<Environment> environment = Make<Environment>();
    // The engine gets a share of the new environment before the host hears of it.
    TheEngine().Adopt(Share(environment.get()));
    handler->Invoke(S_OK, environment.get());
  });
  return S_OK;
}

void Environment::BrowserExited(UINT32 processId) {
  // One args object serves every handler, and whatever Raise returns is added to the record's
  // browserExits.
  const ComPtr<BrowserExitedArgs> args = Make<BrowserExitedArgs>(processId);
  TheEngine().record().browserExits += events_.Raise<ICoreWebView2BrowserProcessExitedEventHandler>(
      "BrowserProcessExited", [&](ICoreWebView2BrowserProcessExitedEventHandler* handler) {
        handler->Invoke(this, args.get());
      });
}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  // Checks run in this order: wrong thread, null handler, then a parent that is not a window. Each
  // of them fails at the call with nothing posted.
  if (!TheEngine().Enter("Environment.CreateCoreWebView2Controller")) return RPC_E_WRONG_THREAD;
  if (handler == nullptr) return E_POINTER;
  if (!IsWindow(parent)) return E_INVALIDARG;
  // Completed from the message loop, never inside the call.
  TheEngine().Post([environment = Keep(this), handler = Keep(handler), parent] {
    Engine& engine = TheEngine();
    // The controller failure knob is read when the task runs, so a test may still set it after the
    // call.
    if (const std::optional<HRESULT> failure = engine.knobs().controllerFailure) {
      handler->Invoke(*failure, nullptr);
      return;
    }
    // Checked again because the parent may have been destroyed before the loop reached the task.
    if (!IsWindow(parent)) {
      handler->Invoke(E_INVALIDARG, nullptr);
      return;
    }
    ComPtr<Controller> controller =
        Make<Controller>(Share(environment.get()), parent, !engine.knobs().withoutWebView);
    engine.Adopt(Share(controller.get()));
    handler->Invoke(S_OK, controller.get());
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                               LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  // Enter runs before the null check on response, so even a rejected call is logged with its
  // status and reason.
  const std::string reason_text = Utf8(reason);
  if (!TheEngine().Enter("Environment.CreateWebResourceResponse " + std::to_string(status) + " " +
                         reason_text)) {
    return RPC_E_WRONG_THREAD;
  }
  if (response == nullptr) return E_POINTER;
  return GiveOut(Make<WebResourceResponse>(Share(content), status, reason_text,
                                           ParseHeaderLines(Utf8(headers)))
                     .get(),
                 response);
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  if (!TheEngine().Enter("Environment.get_BrowserVersionString")) return RPC_E_WRONG_THREAD;
  // Read on every call, so a test may change it between calls; when it is unset the version is
  // 0.0.0.0.
  return GiveOutText(Variable(L"TAVRIN_STANDIN_RUNTIME_VERSION").value_or("0.0.0.0"), version);
}

HRESULT Environment::add_NewBrowserVersionAvailable(
    ICoreWebView2NewBrowserVersionAvailableEventHandler* handler, EventRegistrationToken* token) {
  if (!TheEngine().Enter("Environment.add_NewBrowserVersionAvailable")) {
    return RPC_E_WRONG_THREAD;
  }
  return events_.Add("NewBrowserVersionAvailable", handler, token);
}

HRESULT Environment::remove_NewBrowserVersionAvailable(EventRegistrationToken token) {
  if (!TheEngine().Enter("Environment.remove_NewBrowserVersionAvailable")) {
    return RPC_E_WRONG_THREAD;
  }
  return events_.Remove("NewBrowserVersionAvailable", token);
}

HRESULT Environment::CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream* content,
                                              LPCWSTR headers,
                                              ICoreWebView2WebResourceRequest** request) {
  const std::string uri_text = Utf8(uri);
  const std::string method_text = Utf8(method);
  if (!TheEngine().Enter("Environment.CreateWebResourceRequest " + method_text + " " +
                         Brief(uri_text))) {
    return RPC_E_WRONG_THREAD;
  }
  // A null out pointer is reported before a null uri or method, so it wins when both are wrong.
  if (request == nullptr) return E_POINTER;
  if (uri == nullptr || method == nullptr) return E_INVALIDARG;
  return GiveOut(Make<WebResourceRequest>(uri_text, method_text, Share(content),
                                          ParseHeaderLines(Utf8(headers)))
                     .get(),
                 request);
}

HRESULT Environment::add_BrowserProcessExited(
    ICoreWebView2BrowserProcessExitedEventHandler* handler, EventRegistrationToken* token) {
  // The log notes a missing token; whether that is accepted is left to events_.Add.
  if (!TheEngine().Enter(std::string("Environment.add_BrowserProcessExited") +
                         (token ? "" : " (no token)"))) {
    return RPC_E_WRONG_THREAD;
  }
  return events_.Add("BrowserProcessExited", handler, token);
}

HRESULT Environment::remove_BrowserProcessExited(EventRegistrationToken token) {
  if (!TheEngine().Enter("Environment.remove_BrowserProcessExited")) return RPC_E_WRONG_THREAD;
  return events_.Remove("BrowserProcessExited", token);
}

HRESULT Environment::CreatePrintSettings(ICoreWebView2PrintSettings** settings) {
  if (!TheEngine().Enter("Environment.CreatePrintSettings")) return RPC_E_WRONG_THREAD;
  return GiveOut(Make<PrintSettings>().get(), settings);
}

}  // namespace tavrin::standin
