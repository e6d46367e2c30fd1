// The WebView2 web host against the stand-in engine (the stand-in loader is
// WebView2Loader.dll beside this program), in a real top-level window under
// Wine, inside the network sandbox where the platform's names reach the
// local Mivora server: what the host asks of the engine at start-up and
// after, and what it answers to each event the engine raises.
#include <windows.h>
// After windows.h:
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "net/host_rules.h"
#include "platform/engine_tls_checks.h"
#include "platform/main_loop.h"
#include "platform/module_path.h"
#include "platform/top_level_window.h"
#include "platform/web_view.h"
#include "platform/windows/text_conversion.h"
#include "player/navigation_policy.h"
#include "player/request_policy.h"
#include "sandbox_servers.h"
#include "standin_control.h"

namespace tavrin::platform::WebView {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Not;
using StartResult = Result<std::string, StartFailure>;

constexpr char kRuntimeVersion[] = "131.0.2903.40";
// The start data's apiBaseUrl, and the origin that mayCaptureMedia passes to
// IsMediaPermissionAllowed for each permission request.
constexpr char kApiBase[] = "https://learn.mivora.example";
// The player's content page: the start data's contentUrl, and the main-frame target expected to be
// loaded by the program's own transport.
constexpr char kContent[] = "https://learn.mivora.example/desktop/next";
// A platform path whose answer is read as a JSON object of the headers it received (desktop-app,
// x-desktop-key, cookie), so the test sees what the program sent.
constexpr char kEcho[] = "https://learn.mivora.example/echo-headers";
// Carried in the start data; expected back as the echoed x-desktop-key, and used as the value of a
// header that must not leave with another site's request.
constexpr char kDeviceKey[] = "device-key-7f3a";
constexpr char kDeviceName[] = "Learner PC";
// Relative to the local application data folder; DataFolder adds "_Evergreen_Env5" to it, so the
// host's folder name depends on this text.
constexpr char kSuffix[] = "Tavrin\\WebView2Data";

// The program's entry point makes the main thread a single-threaded
// apartment and the main loop's thread; so does this.
class MainThread : public ::testing::Environment {
 public:
  // Runs once before the first test of the whole run, on the thread that runs every test.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MarkMainThread();
  }
  // Balances the CoInitializeEx of SetUp after the last test.
  void TearDown() override { CoUninitialize(); }
};
// Registering from a static initializer puts the environment in place before any test runs; gtest
// owns and deletes it.
const auto* const kMainThread = ::testing::AddGlobalTestEnvironment(new MainThread);

// The engine's control, from the very module the host loads.
standin::StandInEngine* LoadEngine() {
  // The same file the host loads, so the control returned acts on the engine the host talks to;
  // the module is never freed, so that control stays valid for the whole run.
  const std::wstring path = WideFromUtf8(InstallRoot()) + L"\\WebView2Loader.dll";
  const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return nullptr;
  // The cast through void* turns the untyped export into the control's function type; a missing
  // module or export gives nullptr, which SetUp turns into a failed assertion in every test.
  const auto control = reinterpret_cast<standin::EngineExport>(
      reinterpret_cast<void*>(GetProcAddress(module, standin::kEngineExport)));
  return control ? control() : nullptr;
}

// Gives an empty string when the folder lookup fails; CoTaskMemFree is called either way and
// accepts a null pointer.
std::string LocalAppData() {
  PWSTR raw = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw))) {
    folder = Utf8FromWide(raw);
  }
  CoTaskMemFree(raw);
  return folder;
}

std::string DataFolder() {
  return LocalAppData() + "\\" + kSuffix + "_Evergreen_Env5";
}

// The exact status of a start that failed once: the first and the last failure are the same code
// at the same stage, followed by the runtime and the data folder.
std::string FailureText(std::int32_t code, const std::string& stage) {
  char hex[16];
  // Casting to unsigned prints a failing HRESULT as its full 32-bit pattern in eight upper-case
  // hex digits, not as a negative number.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  return std::string("WebView2 initialization failed. First=") + hex + " at " + stage +
         "; last=" + hex + " at " + stage + "; runtime=Evergreen " + kRuntimeVersion +
         "; lastUserData=" + DataFolder();
}

// The platform's keys, as make-fixtures.sh computed them (fixtures/pins.txt).
std::vector<std::string> MivoraPins() {
  // Each entry of the fixture is a label followed by a key; only the two labels below count, so a
  // missing or empty file gives no pins and every platform chain is refused.
  std::ifstream in(testing::FixturesDir() + "/pins.txt");
  std::vector<std::string> pins;
  std::string label, pin;
  // Reading stops at the first pair that cannot be read; a label left without a key is dropped.
  while (in >> label >> pin) {
    if (label == "mivora" || label == "root-ca") pins.push_back(pin);
  }
  return pins;
}

// Header names compare without regard to case, so "x-desktop-key" and "X-Desktop-Key" both count
// as identification.
bool IsIdentification(const std::string& name) {
  const std::vector<std::string>& names = IdentificationHeaderNames();
  return std::any_of(names.begin(), names.end(), [&](const std::string& known) {
    return AsciiLower(known) == AsciiLower(name);
  });
}

// Keeps the names as sent, in their order and with repeats, so an assertion of IsEmpty shows every
// identification header that got through.
std::vector<std::string> IdentificationIn(const std::vector<standin::Header>& headers) {
  std::vector<std::string> found;
  for (const standin::Header& header : headers) {
    if (IsIdentification(header.name)) found.push_back(header.name);
  }
  return found;
}

standin::ResourceRequest Resource(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                  std::vector<standin::Header> headers = {}) {
  standin::ResourceRequest request;
  request.uri = uri;
  request.context = context;
  request.headers = std::move(headers);
  return request;
}

// Runs this thread's messages until done() holds, at most for limit.
bool RunMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The deadline is fixed once; done() is tested before the deadline, so a condition already met
  // returns true even with a zero limit.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    // Sleeps up to 20 ms or until input arrives, then drains every queued message: this is where
    // the host's posted callbacks run on the test's thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// done() never holds, so the messages are pumped for the whole time and the false result is
// ignored.
void RunMessagesFor(std::chrono::milliseconds time) {
  RunMessagesUntil([] { return false; }, time);
}

// The calls of the record after the first `from`, of one object ("WebView.").
std::vector<std::string> CallsOf(const std::vector<std::string>& calls, std::size_t from,
                                 const std::string& object) {
  // from is an index into calls: for [A, WebView.Reload, Controller.Put, WebView.GoBack] and from
  // 1, the result is [WebView.Reload, WebView.GoBack]. The match is on the prefix only.
  std::vector<std::string> found;
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].starts_with(object)) found.push_back(calls[i]);
  }
  return found;
}

class WebView2HostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetEnvironmentVariableW(L"TAVRIN_STANDIN_RUNTIME_VERSION",
                            WideFromUtf8(kRuntimeVersion).c_str());
    engine_ = LoadEngine();
    window_ = TopLevelWindow::Create({"Tavrin V 4.15.0", 960, 720, "TavrinWindow"});
    // The program's pin checks of the connections the host makes for its
    // pages: the platform's hosts only with its keys.
    EngineTlsChecks::Callbacks callbacks;
    // Hosts outside the platform pass without a check; a platform host passes when any key of its
    // chain is among the fixture's pins, whatever the port.
    callbacks.chainMeetsPins = [](const std::string& host, std::uint16_t,
                                  const std::vector<std::string>& chain) {
      if (!host.ends_with("mivora.example")) return true;
      const std::vector<std::string> pins = MivoraPins();
      return std::any_of(chain.begin(), chain.end(), [&](const std::string& key) {
        return std::find(pins.begin(), pins.end(), key) != pins.end();
      });
    };
    // A refused chain is reported onwards; AnInterceptedPlatformHostGetsNothing expects the host's
    // onPinFailure to hear the host's name from it.
    callbacks.onChainRefused = ReportInterceptedConnection;
    // When the checks cannot start, checks_ stays null and SetUp fails each test on it.
    auto checks = EngineTlsChecks::Start(std::string(), std::move(callbacks));
    if (checks) checks_ = std::move(*checks);
  }
  // The checks end before the window they were started beside.
  static void TearDownTestSuite() {
    checks_.reset();
    window_.reset();
  }

  void SetUp() override {
    // Checks of SetUpTestSuite's results, made per test since a suite set-up cannot fail a test by
    // itself.
    ASSERT_NE(nullptr, engine_) << "no stand-in engine beside the program";
    ASSERT_NE(nullptr, window_);
    ASSERT_NE(nullptr, checks_);
    // Clears the engine's record and every failure knob left by the test before, so counts such as
    // Controllers().size() are this test's alone.
    engine().Reset();
    // A closed view's browser ends at once, unless a test says otherwise.
    engine().ExitBrowserOnClose(true, 0);
    // A fresh host per test; the policy factory is handed the start data the host is given, so the
    // request rules follow Pages().
    host_ = CreateWebViewHost(std::string(), [](const web_extension::StartData& start) {
      return MakePageRequestPolicy(start);
    });
    // Permission requests are judged against the platform's base address;
    // CameraAndMicrophoneOnlyWhereTheRulesAllow checks the states that result.
    host_->mayCaptureMedia = [](const std::string& uri) {
      return IsMediaPermissionAllowed(uri, kApiBase);
    };
    // The three callbacks record into members that the cases clear before each step, so a case
    // sees only its own events.
    host_->onWebMessage = [this](const std::string& message) { messages_.push_back(message); };
    host_->onNewWindowRequested = [this](const std::string& uri) { new_windows_.push_back(uri); };
    host_->onProcessGone = [this](ProcessGone why) { gone_.push_back(why); };
  }

  // A zero timeout closes without waiting for the browser to end; the host goes before the next
  // SetUp makes another.
  void TearDown() override {
    if (host_) host_->Close(0);
    host_.reset();
  }

  // Valid only once SetUp has asserted engine_ is not null.
  static standin::StandInEngine& engine() { return *engine_; }
  // The window's native container is the HWND the controller is expected to take as its parent.
  static HWND Parent() { return static_cast<HWND>(window_->NativeContainer()); }

  // The start data of a player window, with the platform's pins under the single scope
  // mivora.example.
  static PageSetup Pages() {
    PageSetup pages;
    web_extension::StartData& start = pages.start;
    start.window = WindowKind::kPlayer;
    start.apiBaseUrl = kApiBase;
    start.deviceKey = kDeviceKey;
    start.deviceName = kDeviceName;
    start.contentUrl = kContent;
    start.contentType = "html";
    start.pins = {{"mivora.example", MivoraPins()}};
    return pages;
  }

  // Each test starts the host in the shared window with the same data folder suffix and start
  // data, so the environment and controller records can be compared with fixed values.
  StartResult Start() {
    return host_->Initialize(static_cast<NativeContainer*>(window_->NativeContainer()), kSuffix,
                             Pages(), 1);
  }

  // The main frame goes to uri: the engine announces it, then asks for its
  // document unless the navigation was cancelled.
  standin::Outcome MainFrameGoesTo(const std::string& uri) {
    standin::NavigationStart navigation;
    navigation.uri = uri;
    // A cancel here means the host refused the move before any request; the document request is
    // then never raised, as the engine would not ask for it.
    const standin::Outcome started = engine().RaiseNavigationStarting(navigation);
    if (started.cancel) return started;
    return Request(Resource(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT));
  }

  // A request of the pages; one the host took over is waited for.
  standin::Outcome Request(const standin::ResourceRequest& request) {
    // A request the host did not take over is answered or released at once, and its outcome is
    // final.
    const standin::Outcome asked = engine().RaiseWebResourceRequested(request);
    if (!asked.deferralTaken) return asked;
    // Waits up to 20 s for the host to complete the deferral; on timeout the failure names the
    // address and the outcome is read as it stands.
    EXPECT_TRUE(engine().AwaitDeferral(asked.ticket, 20000)) << request.uri;
    return engine().OutcomeOf(asked.ticket);
  }

  // Shared by every test of the suite; set in SetUpTestSuite and released in TearDownTestSuite.
  static standin::StandInEngine* engine_;
  static std::unique_ptr<TopLevelWindow> window_;
  static std::unique_ptr<EngineTlsChecks> checks_;

  // Made anew in SetUp and closed in TearDown; CloseWaitsForTheBrowserToEnd replaces it per case.
  std::unique_ptr<WebViewHost> host_;
  std::vector<std::string> messages_;
  std::vector<std::string> new_windows_;
  std::vector<ProcessGone> gone_;
};

standin::StandInEngine* WebView2HostTest::engine_ = nullptr;
std::unique_ptr<TopLevelWindow> WebView2HostTest::window_;
std::unique_ptr<EngineTlsChecks> WebView2HostTest::checks_;

// --- Start-up ---------------------------------------------------------------------------------

TEST_F(WebView2HostTest, ComesUpInAFolderOfItsOwnInsideTheWindow) {
  // The host's status on success names the runtime version and the data folder; on failure the
  // assertion shows the failure status.
  const StartResult started = Start();
  ASSERT_TRUE(started) << started.error().status;
  EXPECT_EQ(std::string("WebView2 initialized with Evergreen ") + kRuntimeVersion +
                "; userData=" + DataFolder(),
            *started);
  EXPECT_TRUE(host_->IsReady());
  // The data folder exists on disk once the host is up.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(WideFromUtf8(DataFolder()).c_str()));

  const std::vector<standin::EnvironmentCall> environments = engine().Environments();
  ASSERT_EQ(1u, environments.size());
  const standin::EnvironmentCall& call = environments[0];
  // No browser folder is given, neither in the call nor through the environment variable, so the
  // installed runtime is used.
  EXPECT_FALSE(call.browserFolder);
  EXPECT_EQ(DataFolder(), call.userDataFolder.value_or(""));
  // The data folder is given both in the call and through the environment, and both equal
  // DataFolder().
  EXPECT_EQ(DataFolder(), call.userDataFolderVariable.value_or(""));
  EXPECT_FALSE(call.browserFolderVariable);
  ASSERT_TRUE(call.hadOptions);
  // The extra browser arguments are given the same through the options and the environment
  // variable.
  EXPECT_EQ(call.additionalArgumentsVariable.value_or(""), call.additionalBrowserArguments);
  EXPECT_THAT(call.additionalBrowserArguments,
              HasSubstr("--autoplay-policy=no-user-gesture-required"));
  // The engine cannot reach a pinned host on its own.
  EXPECT_THAT(call.additionalBrowserArguments, HasSubstr("MAP mivora.example ~NOTFOUND"));
  // The data folder is opened for this program's browser alone.
  EXPECT_EQ(std::optional<bool>(true), call.exclusiveUserDataFolderAccess);

  const std::vector<standin::ControllerState> controllers = engine().Controllers();
  ASSERT_EQ(1u, controllers.size());
  const standin::ControllerState& controller = controllers[0];
  EXPECT_EQ(Parent(), controller.parent);
  EXPECT_TRUE(IsWindow(controller.window));
  EXPECT_EQ(Parent(), GetParent(controller.window));
  EXPECT_TRUE(controller.visible);
  RECT client{};
  GetClientRect(Parent(), &client);
  // The controller fills the whole client area of the parent window.
  EXPECT_TRUE(EqualRect(&client, &controller.bounds));
  ASSERT_TRUE(controller.background);
  // The background is fully opaque.
  EXPECT_EQ(255, controller.background->A);
  EXPECT_EQ(0x12, controller.background->R);
  // Files dropped from outside the window are not taken by the view.
  EXPECT_EQ(std::optional<bool>(false), controller.allowExternalDrop);

  EXPECT_THAT(engine().Handlers(),
              IsSupersetOf({"NavigationStarting", "NavigationCompleted", "WebMessageReceived",
                            "NewWindowRequested", "PermissionRequested", "ProcessFailed",
                            "WebResourceRequested", "DownloadStarting",
                            "Environment.BrowserProcessExited"}));
  // Every request of every frame and worker passes the host.
  const std::vector<standin::ResourceFilter> filters = engine().Filters();
  // A single filter, for any address, any request context and any source, so no request reaches
  // the network without the host's handler.
  ASSERT_EQ(1u, filters.size());
  EXPECT_EQ("*", filters[0].uri);
  EXPECT_EQ(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, filters[0].context);
  EXPECT_EQ(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL, filters[0].sourceKinds);
  // Every call the engine raised to the host has been answered by the end of the test.
  EXPECT_THAT(engine().UnansweredCalls(), IsEmpty());
}

TEST_F(WebView2HostTest, AFailedStartNamesItsStageAndLeavesNothingRunning) {
  // controllers is the number of controllers the failed start leaves in the engine's record; each
  // of them must be closed with its window gone.
  struct Case {
    const char* what;
    std::function<void(standin::StandInEngine&)> knob;
    std::int32_t code;
    const char* stage;
    std::size_t controllers;
  };
  // Each case fails at a later stage: the environment call, its completion, the controller, then
  // the web view of a controller that was created.
  const Case cases[] = {
      {"environment refused at the call",
       [](standin::StandInEngine& e) { e.FailEnvironment(E_ACCESSDENIED, true); },
       static_cast<std::int32_t>(E_ACCESSDENIED), "CreateEnvironmentCall", 0},
      {"environment failed in its completion",
       [](standin::StandInEngine& e) { e.FailEnvironment(E_OUTOFMEMORY, false); },
       static_cast<std::int32_t>(E_OUTOFMEMORY), "CreateEnvironmentCallback", 0},
      {"controller failed",
       [](standin::StandInEngine& e) {
         e.FailController(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
       },
       static_cast<std::int32_t>(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)),
       "CreateControllerCallback", 0},
      {"controller without a web view",
       [](standin::StandInEngine& e) { e.ControllersWithoutWebView(true); }, kFailed,
       "GetCoreWebView2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases run in one test, so the engine's record and the close knob are reset here as SetUp
    // does, and the same host is started once per case.
    engine().Reset();
    engine().ExitBrowserOnClose(true, 0);
    c.knob(engine());
    const StartResult started = Start();
    ASSERT_FALSE(started);
    EXPECT_EQ(c.code, started.error().code);
    // The whole status text is compared, so a change in its wording fails here.
    EXPECT_EQ(FailureText(c.code, c.stage), started.error().status);
    EXPECT_FALSE(host_->IsReady());
    const std::vector<standin::ControllerState> controllers = engine().Controllers();
    EXPECT_EQ(c.controllers, controllers.size());
    for (const standin::ControllerState& controller : controllers) {
      EXPECT_TRUE(controller.closed);
      EXPECT_EQ(nullptr, controller.window);
    }
    // No handler for the browser's exit stays registered after a failed start.
    EXPECT_THAT(engine().Handlers(), Not(Contains("Environment.BrowserProcessExited")));
    EXPECT_THAT(engine().UnansweredCalls(), IsEmpty());
  }
}

// --- What the program asks of the view ---------------------------------------------------------

TEST_F(WebView2HostTest, SettingsOffAndScriptsOutWhileTheProgramsOwnPageShows) {
  ASSERT_TRUE(Start());
  // The settings are put only when asked, after the start.
  host_->ApplySettings();
  EXPECT_THAT(engine().SettingsPut(),
              IsSupersetOf({"AreDevToolsEnabled=0", "AreDefaultContextMenusEnabled=0",
                            "IsZoomControlEnabled=0", "IsStatusBarEnabled=0",
                            "AreBrowserAcceleratorKeysEnabled=0"}));
  // The pages' messages and scripts are what the player is made of.
  EXPECT_THAT(engine().SettingsPut(), Not(Contains("IsWebMessageEnabled=0")));
  EXPECT_THAT(engine().SettingsPut(), Not(Contains("IsScriptEnabled=0")));

  host_->AddScriptOnDocumentCreated("window.one = 1;");
  host_->AddScriptOnDocumentCreated("window.two = 2;");
  // The engine gives the scripts' ids later, from the message loop.
  RunMessagesFor(200ms);
  // Showing the program's own page removes every script added for documents and navigates to the
  // given text.
  host_->ShowLocalPage("<p>stopped</p>");
  std::vector<standin::Script> scripts = engine().Scripts();
  ASSERT_EQ(2u, scripts.size());
  EXPECT_TRUE(scripts[0].removed);
  EXPECT_TRUE(scripts[1].removed);
  ASSERT_FALSE(engine().Navigations().empty());
  EXPECT_EQ("NavigateToString", engine().Navigations().back().how);
  EXPECT_EQ("<p>stopped</p>", engine().Navigations().back().uri);

  // Leaving it brings them back, in their order.
  host_->Navigate(kContent, {});
  // The removed scripts stay in the engine's record as entries 0 and 1; the navigation adds them
  // again as entries 2 and 3.
  scripts = engine().Scripts();
  ASSERT_EQ(4u, scripts.size());
  EXPECT_EQ("window.one = 1;", scripts[2].text);
  EXPECT_EQ("window.two = 2;", scripts[3].text);
  EXPECT_FALSE(scripts[2].removed);
  EXPECT_FALSE(scripts[3].removed);
}

TEST_F(WebView2HostTest, WhatTheProgramAsksReachesTheView) {
  struct Case {
    const char* what;
    std::function<void(WebViewHost&)> act;
    std::vector<std::string> calls;  // the web view's, in order
  };
  const Case cases[] = {
      {"a navigation",
       [](WebViewHost& h) { h.Navigate(kContent, {}); },
       {std::string("WebView.Navigate ") + kContent}},
      {"a navigation with headers",
       [](WebViewHost& h) {
         h.Navigate(kContent, {{"X-Lesson", "7"}});
       },
       {"WebView.NavigateWithWebResourceRequest"}},
      {"a reload", [](WebViewHost& h) { h.Reload(); }, {"WebView.Reload"}},
      {"back, with nowhere to go", [](WebViewHost& h) { h.GoBack(); }, {"WebView.get_CanGoBack"}},
      {"a JSON message to the page",
       [](WebViewHost& h) { EXPECT_TRUE(h.PostWebMessage(R"( {"type" : "printResult"} )")); },
       {R"(WebView.PostWebMessageAsJson {"type":"printResult"})"}},
      {"a message that is no JSON",
       [](WebViewHost& h) { EXPECT_FALSE(h.PostWebMessage("print")); },
       {}},
  };
  // One start for all cases, which act in order on the same host.
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The count is taken per case, so each compares only the calls its own act made.
    const std::size_t before = engine().Calls().size();
    c.act(*host_);
    // For JSON, the message reaches the view compacted, its spaces gone; a text that is no JSON is
    // refused with no call made.
    EXPECT_EQ(c.calls, CallsOf(engine().Calls(), before, "WebView."));
  }
  // The second navigation recorded is the headers case's, since the first case made the first.
  const standin::Navigation with_headers = engine().Navigations().at(1);
  EXPECT_EQ(kContent, with_headers.uri);
  EXPECT_EQ("GET", with_headers.method);
  EXPECT_THAT(with_headers.headers, ElementsAre(standin::Header{"X-Lesson", "7"}));

  // With a page to go back to, the host checks first and then goes back; without, it only checks.
  engine().SetCanGoBack(true);
  const std::size_t before = engine().Calls().size();
  host_->GoBack();
  EXPECT_THAT(CallsOf(engine().Calls(), before, "WebView."),
              ElementsAre("WebView.get_CanGoBack", "WebView.GoBack"));
  EXPECT_THAT(engine().UnansweredCalls(), IsEmpty());
}

// --- What the pages may do -------------------------------------------------------------------

// Where the main frame may go in the player: a refused move leaves the page
// where it is (the navigation cancelled, or its document answered with
// nothing); an allowed one loads, from the program's own transport for the
// platform and from the engine elsewhere.
TEST_F(WebView2HostTest, TheMainFrameGoesOnlyWhereThePlayerMay) {
  // kStays: the move is cancelled or its document answered empty; kByTheEngine: the engine fetches
  // it; kByTheProgram: the host fetches it and completes the deferral.
  enum class Goes { kStays, kByTheEngine, kByTheProgram };
  struct Case {
    const char* uri;
    Goes goes;
  };
  const Case cases[] = {
      {kContent, Goes::kByTheProgram},
      {"https://www.youtube.com/embed/lesson", Goes::kByTheEngine},
      {"about:blank", Goes::kByTheEngine},
      {"https://attacker.example/", Goes::kStays},
      {"http://learn.mivora.example/desktop/next", Goes::kStays},
      {"file:///C:/users/learner/secret.txt", Goes::kStays},
      {"javascript:document.write('replaced')", Goes::kStays},
      {"data:text/html,<p>replaced</p>", Goes::kStays},
  };
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const standin::Outcome outcome = MainFrameGoesTo(c.uri);
    switch (c.goes) {
      case Goes::kStays:
        // A refused move either is cancelled at its start or gets an empty 204 or 403 answer to
        // its document; both leave the page where it is.
        if (!outcome.cancel) {
          ASSERT_TRUE(outcome.response);
          EXPECT_THAT(outcome.response->status, ::testing::AnyOf(204, 403));
          EXPECT_EQ("", outcome.response->body);
        }
        break;
      case Goes::kByTheEngine:
        EXPECT_FALSE(outcome.cancel);
        // No answer and no deferral leaves the request to the engine's own loading.
        EXPECT_FALSE(outcome.response);
        EXPECT_FALSE(outcome.deferralTaken);
        break;
      case Goes::kByTheProgram:
        EXPECT_FALSE(outcome.cancel);
        // The host took the request over and completed it with the platform's 200 HTML page.
        EXPECT_TRUE(outcome.deferralCompleted);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(200, outcome.response->status);
        EXPECT_THAT(outcome.response->body, HasSubstr("<html"));
        break;
    }
  }
  EXPECT_THAT(engine().UnansweredCalls(), IsEmpty());
}

// Every request of the pages, in any frame: what is refused gets its answer
// at once; the platform's requests are sent by the program, with the
// identification and the engine's cookies, and answered with what the
// platform said; every other request goes out from the engine without the
// identification.
TEST_F(WebView2HostTest, EveryRequestPassesThePolicy) {
  // kRefused: answered at once with an empty body; kByTheEngine: left to the engine;
  // kByTheProgram: sent by the host and answered with what the platform returned.
  enum class Answer { kRefused, kByTheEngine, kByTheProgram };
  struct Case {
    const char* what;
    standin::ResourceRequest request;
    Answer answer;
    int status;
    const char* reason;
  };
  // Identification headers a page put on its own request; they must not leave with another site's
  // request.
  const std::vector<standin::Header> stolen = {{"X-Desktop-App", "1"},
                                               {"x-desktop-key", kDeviceKey}};
  const Case cases[] = {
      {"a local file in a page",
       Resource("file:///C:/users/learner/picture.png", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE),
       Answer::kRefused, 403, "Blocked"},
      {"plain HTTP to the platform",
       Resource("http://learn.mivora.example/echo-headers",
                COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST),
       Answer::kRefused, 403, "HTTPS required"},
      // No main-frame navigation announced it.
      {"a nested frame's local document",
       Resource("file:///C:/users/learner/secret.txt", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT),
       Answer::kRefused, 403, "Blocked"},
      {"another site's picture carrying the identification",
       Resource("https://files.unpinned.example/picture.png",
                COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE, stolen),
       Answer::kByTheEngine, 0, ""},
      {"a nested frame's document of another site",
       Resource("https://attacker.example/frame.html", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT),
       Answer::kByTheEngine, 0, ""},
      {"the platform", Resource(kEcho, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH),
       Answer::kByTheProgram, 200, "OK"},
  };
  // The engine's cookies go with the program's requests as they would have
  // with the engine's own; another site's stay behind.
  engine().AddCookie({"lesson-session", "s-42", "learn.mivora.example", "/"});
  // A cookie of another site, which must not go with the program's request to the platform.
  engine().AddCookie({"tracker", "t-1", "attacker.example", "/"});
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The server's log is watched per case; for any answer but the program's it must stay empty.
    const testing::RequestWatch server(testing::SandboxLogPath());
    const standin::Outcome outcome = Request(c.request);
    switch (c.answer) {
      case Answer::kRefused:
        EXPECT_FALSE(outcome.deferralTaken);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(c.status, outcome.response->status);
        EXPECT_EQ(c.reason, outcome.response->reason);
        EXPECT_EQ("", outcome.response->body);
        break;
      case Answer::kByTheEngine:
        EXPECT_FALSE(outcome.deferralTaken);
        EXPECT_FALSE(outcome.response);
        // The identification the page put on the request is gone from what the engine sends.
        EXPECT_THAT(IdentificationIn(outcome.requestHeaders), IsEmpty());
        break;
      case Answer::kByTheProgram: {
        EXPECT_TRUE(outcome.deferralCompleted);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(c.status, outcome.response->status);
        // What the platform received, echoed back.
        const nlohmann::json echoed = nlohmann::json::parse(outcome.response->body, nullptr, false);
        ASSERT_TRUE(echoed.is_object()) << outcome.response->body;
        // The request carried no identification of its own: the program adds it.
        EXPECT_EQ("true", echoed.value("desktop-app", ""));
        EXPECT_EQ(kDeviceKey, echoed.value("x-desktop-key", ""));
        // Only the platform's cookie went with the request; the other site's stayed behind.
        EXPECT_EQ("lesson-session=s-42", echoed.value("cookie", ""));
        const std::vector<nlohmann::json> received = server.Requests();
        // Exactly one request reached the platform, at the echo path.
        ASSERT_EQ(1u, received.size());
        EXPECT_EQ("/echo-headers", received[0].value("path", ""));
        break;
      }
    }
    if (c.answer != Answer::kByTheProgram) {
      EXPECT_THAT(server.Requests(), IsEmpty());
    }
  }
  EXPECT_THAT(engine().UnansweredCalls(), IsEmpty());
}

// A platform host presenting a chain outside the pins (an interceptor): the
// request is refused with nothing sent, and the window hears of it.
TEST_F(WebView2HostTest, AnInterceptedPlatformHostGetsNothing) {
  std::vector<std::string> intercepted;
  host_->onPinFailure = [&intercepted](const std::string& host) { intercepted.push_back(host); };
  ASSERT_TRUE(Start());
  // Watches the server on port 8443, which presents a chain outside the pins; it must receive
  // nothing.
  const testing::RequestWatch rogue(testing::ServerLogPath("rogue"));
  const standin::Outcome outcome = Request(Resource(
      "https://learn.mivora.example:8443/echo-headers", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH));
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(403, outcome.response->status);
  EXPECT_EQ("Blocked", outcome.response->reason);
  // The report reaches onPinFailure through the message loop, so messages are pumped for up to 5 s
  // until it arrives.
  EXPECT_TRUE(RunMessagesUntil([&] { return !intercepted.empty(); }, 5s));
  EXPECT_THAT(intercepted, ElementsAre("learn.mivora.example"));
  EXPECT_THAT(rogue.Requests(), IsEmpty());
}

TEST_F(WebView2HostTest, NoNewWindowOpensAndOnlyWebAddressesReachTheWindow) {
  struct Case {
    const char* uri;
    bool reachesWindow;
  };
  const Case cases[] = {
      {"javascript:alert(document.cookie)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"file:///C:/users/learner/secret.txt", false},
      {"about:blank", false},
      {kContent, true},
  };
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    new_windows_.clear();
    // Every request is taken as handled with no new window given, so no window opens whatever the
    // address.
    const standin::Outcome outcome = engine().RaiseNewWindowRequested(c.uri, true);
    EXPECT_TRUE(outcome.handled);
    EXPECT_FALSE(outcome.newWindowSet);
    // The window hears of it from the main loop.
    RunMessagesFor(100ms);
    if (c.reachesWindow) {
      EXPECT_THAT(new_windows_, ElementsAre(c.uri));
    } else {
      EXPECT_THAT(new_windows_, IsEmpty());
    }
  }
}

TEST_F(WebView2HostTest, OnlyTheMainFramesMessagesReachTheWindow) {
  struct Case {
    const char* what;
    bool nested;
    const char* json;
    std::optional<std::string> heard;
  };
  const Case cases[] = {
      {"a string, as it is", false, R"("requestPrint")", "requestPrint"},
      {"an object, as JSON", false, R"({"type":"navigate"})", R"({"type":"navigate"})"},
      {"a nested frame's string", true, R"("requestPrint")", std::nullopt},
      {"a nested frame's object", true, R"({"type":"navigate"})", std::nullopt},
  };
  ASSERT_TRUE(Start());
  // One nested frame, made once and used by both nested cases.
  const int frame = engine().RaiseFrameCreated("lesson");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.clear();
    if (c.nested) {
      // A nested frame's message is dropped whatever its content.
      engine().RaiseFrameWebMessage(frame, "https://attacker.example/", c.json);
    } else {
      // A JSON string reaches the window as its text without quotes; an object reaches it as JSON
      // text.
      engine().RaiseWebMessage(kContent, c.json);
    }
    if (c.heard) {
      EXPECT_THAT(messages_, ElementsAre(*c.heard));
    } else {
      EXPECT_THAT(messages_, IsEmpty());
    }
  }
}

TEST_F(WebView2HostTest, CameraAndMicrophoneOnlyWhereTheRulesAllow) {
  struct Case {
    const char* uri;
    COREWEBVIEW2_PERMISSION_KIND kind;
    COREWEBVIEW2_PERMISSION_STATE state;
  };
  const Case cases[] = {
      {"https://learn.mivora.example/live", COREWEBVIEW2_PERMISSION_KIND_CAMERA,
       COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      {"https://learn.mivora.example/live", COREWEBVIEW2_PERMISSION_KIND_MICROPHONE,
       COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      {"https://zoom.us/wc/join/1", COREWEBVIEW2_PERMISSION_KIND_CAMERA,
       COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      {"http://zoom.us/wc/join/1", COREWEBVIEW2_PERMISSION_KIND_CAMERA,
       COREWEBVIEW2_PERMISSION_STATE_DENY},
      {"https://attacker.example/", COREWEBVIEW2_PERMISSION_KIND_MICROPHONE,
       COREWEBVIEW2_PERMISSION_STATE_DENY},
      {"https://attacker.example/", COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ,
       COREWEBVIEW2_PERMISSION_STATE_DENY},
      {"https://learn.mivora.example/live", COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION,
       COREWEBVIEW2_PERMISSION_STATE_DEFAULT},
  };
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.uri) + " kind " + std::to_string(c.kind));
    // Geolocation is neither allowed nor denied: its state stays the default. A plain HTTP address
    // is denied where HTTPS to the same host is allowed.
    EXPECT_EQ(c.state, engine().RaisePermissionRequested(c.uri, c.kind, true).permission);
  }
}

TEST_F(WebView2HostTest, DownloadsAreCancelled) {
  ASSERT_TRUE(Start());
  const standin::Outcome outcome =
      engine().RaiseDownloadStarting("https://files.unpinned.example/setup.exe");
  // One handler ran and both cancelled and handled the download.
  EXPECT_EQ(1, outcome.handlersCalled);
  EXPECT_TRUE(outcome.cancel);
  EXPECT_TRUE(outcome.handled);
}

TEST_F(WebView2HostTest, AFailedPageProcessIsTold) {
  struct Case {
    const char* what;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason;
    std::optional<ProcessGone> told;
  };
  const Case cases[] = {
      {"the page's process crashed", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, ProcessGone::kWebProcessCrashed},
      {"the page's process ran out of memory",
       COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY, ProcessGone::kWebProcessMemory},
      {"the browser process ended", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED, ProcessGone::kNetworkProcess},
      {"the graphics process, which the engine starts again",
       COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, std::nullopt},
  };
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gone_.clear();
    // The report reaches onProcessGone through the message loop; the graphics process's exit
    // reaches it in no case.
    engine().RaiseProcessFailed(c.kind, c.reason, 1);
    RunMessagesFor(100ms);
    if (c.told) {
      EXPECT_THAT(gone_, ElementsAre(*c.told));
    } else {
      EXPECT_THAT(gone_, IsEmpty());
    }
  }
}

// --- Closing -----------------------------------------------------------------------------------

TEST_F(WebView2HostTest, CloseWaitsForTheBrowserToEnd) {
  struct Case {
    const char* what;
    bool browserEnds;
    unsigned endsAfterMs;
    unsigned timeoutMs;
    std::chrono::milliseconds atLeast;
    std::chrono::milliseconds below;
    int exitsHeard;
  };
  // Ending after 400 ms within a 5000 ms limit takes 350 to 3000 ms and is heard once; a browser
  // that never ends costs the full 800 ms; a zero limit returns before the 400 ms exit and hears
  // nothing.
  const Case cases[] = {
      {"the browser ends soon", true, 400, 5000, 350ms, 3000ms, 1},
      {"the browser does not end", false, 0, 800, 750ms, 3000ms, 0},
      {"no time to wait", true, 400, 0, 0ms, 350ms, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine().Reset();
    engine().ExitBrowserOnClose(c.browserEnds, c.endsAfterMs);
    // The browser process is one the host can open and wait for.
    engine().SetBrowserProcessId(GetCurrentProcessId());
    // A new host per case, since Close ended the one before; replacing host_ destroys the closed
    // one.
    host_ = CreateWebViewHost(std::string(), [](const web_extension::StartData& start) {
      return MakePageRequestPolicy(start);
    });
    ASSERT_TRUE(Start());
    const auto before = std::chrono::steady_clock::now();
    host_->Close(c.timeoutMs);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.below);
    EXPECT_EQ(c.exitsHeard, engine().BrowserExitsDelivered());
    EXPECT_FALSE(host_->IsReady());
    const std::vector<standin::ControllerState> controllers = engine().Controllers();
    ASSERT_EQ(1u, controllers.size());
    EXPECT_TRUE(controllers[0].closed);
    EXPECT_EQ(nullptr, controllers[0].window);
    // The exit handler is removed, so an exit after Close reaches nothing.
    EXPECT_THAT(engine().Handlers(), Not(Contains("Environment.BrowserProcessExited")));
    // A browser ending later is no one's business any more.
    RunMessagesFor(std::chrono::milliseconds(c.endsAfterMs + 100));
    EXPECT_THAT(engine().UnansweredCalls(), IsEmpty());
  }
}

// --- Printing ----------------------------------------------------------------------------------

constexpr int kPrinterList = 1001;
// Control ids the printer dialog's list and buttons are looked up with from the learner's thread.
constexpr int kPrintButton = 1002;
constexpr int kCancelButton = 1003;

// The printer dialog that shows now. Wine takes its time to destroy a
// window, so the one an earlier print closed may still be there: it is
// passed over.
HWND WaitForPrinterDialog(HWND earlier) {
  // Looks for up to 10 s, every 20 ms, through every top-level window of the standard dialog class
  // with the title "Select Printer".
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    for (HWND dialog = FindWindowExW(nullptr, nullptr, L"#32770", L"Select Printer");
         dialog != nullptr; dialog = FindWindowExW(nullptr, dialog, L"#32770", L"Select Printer")) {
      // The dialog an earlier case closed is passed over even while Wine still shows it.
      if (dialog != earlier && IsWindowVisible(dialog)) return dialog;
    }
    std::this_thread::sleep_for(20ms);
  }
  return nullptr;
}

TEST_F(WebView2HostTest, PrintsToThePrinterTheLearnerChose) {
  struct Case {
    const char* what;
    int choose;  // the printer's place in the list; -1: Cancel
    HRESULT result;
    COREWEBVIEW2_PRINT_STATUS status;
    PrintOutcome outcome;
  };
  // The engine's result and status decide the outcome: E_FAIL with "other error" is a failure;
  // S_OK with "other error" is unknown; a cancelled dialog prints nothing.
  const Case cases[] = {
      {"printed", 1, S_OK, COREWEBVIEW2_PRINT_STATUS_SUCCEEDED, PrintOutcome::kSucceeded},
      {"the printer is not there", 0, S_OK, COREWEBVIEW2_PRINT_STATUS_PRINTER_UNAVAILABLE,
       PrintOutcome::kPrinterUnavailable},
      {"the job failed", 1, E_FAIL, COREWEBVIEW2_PRINT_STATUS_OTHER_ERROR, PrintOutcome::kFailed},
      {"the engine names no reason", 1, S_OK, COREWEBVIEW2_PRINT_STATUS_OTHER_ERROR,
       PrintOutcome::kUnknown},
      {"the learner cancelled", -1, S_OK, COREWEBVIEW2_PRINT_STATUS_SUCCEEDED,
       PrintOutcome::kCancelled},
  };
  // Names no print server of the machine has: their state is unknown.
  const std::vector<PrinterInfo> printers = {{"Stand-in Laser", true}, {"Stand-in Ink", false}};
  ASSERT_TRUE(Start());
  std::vector<PrintOutcome> outcomes;
  host_->printersToOffer = [&printers] { return printers; };
  host_->onPrintFinished = [&outcomes](PrintOutcome outcome) { outcomes.push_back(outcome); };
  HWND earlier_dialog = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    outcomes.clear();
    engine().SetPrintResult(c.result, c.status);
    const std::size_t prints_before = engine().Prints().size();
    bool found = false;
    // The learner acts from a second thread while this one is in ShowSystemPrintDialog; clicks are
    // posted, so that thread never waits on the dialog to handle them.
    std::thread learner([&] {
      const HWND dialog = WaitForPrinterDialog(earlier_dialog);
      if (dialog == nullptr) return;
      found = true;
      // Read by the next case's thread; join orders the write before that read.
      earlier_dialog = dialog;
      if (c.choose < 0) {
        PostMessageW(GetDlgItem(dialog, kCancelButton), BM_CLICK, 0, 0);
        return;
      }
      SendDlgItemMessageW(dialog, kPrinterList, LB_SETCURSEL, static_cast<WPARAM>(c.choose), 0);
      PostMessageW(GetDlgItem(dialog, kPrintButton), BM_CLICK, 0, 0);
    });
    host_->ShowSystemPrintDialog();
    learner.join();
    ASSERT_TRUE(found);
    // The outcome reaches onPrintFinished through the message loop, so messages are pumped for up
    // to 5 s.
    EXPECT_TRUE(RunMessagesUntil([&] { return !outcomes.empty(); }, 5s));
    EXPECT_THAT(outcomes, ElementsAre(c.outcome));
    const std::vector<standin::PrintCall> prints = engine().Prints();
    if (c.choose < 0) {
      // A cancelled dialog makes no print call.
      EXPECT_EQ(prints_before, prints.size());
      continue;
    }
    ASSERT_EQ(prints_before + 1, prints.size());
    // The list is expected to show printersToOffer in their order, so the chosen place names the
    // printer.
    const std::string chosen = printers[static_cast<std::size_t>(c.choose)].name;
    EXPECT_EQ(chosen, prints.back().printerName);
    // Nothing else of the runtime's defaults is changed.
    EXPECT_THAT(prints.back().settingsPut, ElementsAre("PrinterName=" + chosen));
  }
  EXPECT_THAT(engine().UnansweredCalls(), IsEmpty());
}

}  // namespace
}  // namespace tavrin::platform::WebView
