// The player window and the init screen with a web host and a window of the
// tests' own: what each shows once its browser is up, how it answers the
// pages' messages, and closing or failing while the browser starts.
#include "app/app_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/stopped_page_texts.h"
#include "common/app_context.h"
#include "common/mivora_constants.h"
#include "common/url_reading.h"
#include "fake_window_parts.h"
#include "link/content_page.h"
#include "player/offline_page.h"
#include "player/page_scripts.h"
#include "player/stopped_page.h"
#include "print/printers.h"

namespace tavrin {
namespace {

using testing::FakeHost;
using testing::FakeWindow;

// kLesson lies under kBase, which the fixture sets as the base URL; the tests expect navigations
// to it to carry the platform headers.
constexpr char kBase[] = "https://learn.mivora.example";
constexpr char kLesson[] = "https://learn.mivora.example/content/lesson/index.html";

// windows_ is built from FakeParts, so every window and host that AppWindows makes is a fake
// recorded by this fixture, newest last.
class AppWindowsTest : public ::testing::Test {
 protected:
  AppWindowsTest() : windows_(FakeParts()) {}

  // Windows and hosts of the tests' own, each host prepared by prepareHost_.
  AppWindows::Parts FakeParts() {
    // The window factory records a raw pointer before passing ownership to AppWindows through the
    // returned unique_ptr.
    return {[this](const platform::TopLevelWindow::Options& options) {
              auto window = std::make_unique<FakeWindow>(options);
              madeWindows_.push_back(window.get());
              return window;
            },
            [this] {
              auto host = std::make_unique<FakeHost>();
              // prepareHost_ runs before the host is handed over, so a test can set the answer or
              // callbacks the host uses while it starts.
              if (prepareHost_) prepareHost_(*host);
              madeHosts_.push_back(host.get());
              return host;
            }};
  }

  // AppContext is a single shared instance, so each test resets the base URL, content, watermark
  // text and direct-page script.
  void SetUp() override {
    AppContext& app = AppContext::Instance();
    app.SetApiBaseUrl(kBase);
    app.contentUrl = kLesson;
    app.contentType = "pdf";
    app.watermarkText = "learner-1042";
    app.directPageScript.clear();
  }

  // The player for content of this type, as the start-up sequence opens it.
  bool OpenPlayer(const std::string& type, const std::string& directPageScript = "") {
    AppContext::Instance().contentType = type;
    AppContext::Instance().directPageScript = directPageScript;
    // Each call creates a new 1280x720 window and a new host, which Host() and Window() then
    // return.
    return windows_.OpenPlayer(windows_.CreateTopLevelWindow(1280, 720, "TavrinWindow"));
  }

  // Both accessors return the newest fake; they are only valid after at least one has been made.
  FakeHost& Host() { return *madeHosts_.back(); }
  FakeWindow& Window() { return *madeWindows_.back(); }

  // Declared before windows_, so they are constructed before it and destroyed after it.
  std::function<void(FakeHost&)> prepareHost_;
  std::vector<FakeWindow*> madeWindows_;
  std::vector<FakeHost*> madeHosts_;
  AppWindows windows_;
};

TEST_F(AppWindowsTest, PlayerPresentsTheContentByItsType) {
  const std::string loader(LoaderScript());
  const std::string redirect(PrintRedirectScript());
  const std::string watermark = WatermarkScript("learner-1042");
  const std::string button(PrintButtonScript());
  struct Case {
    std::string type;
    std::string directPageScript;
    std::vector<std::string> scripts;
    bool navigates;  // else the generated embed page
    // The window draws the watermark over every page that has one.
    bool windowWatermark;
  };
  // Type matching is case-sensitive. "PDF" gets the embed page with neither watermark nor
  // print-button script, while "pdf" is navigated to. "pdf_url" ignores the direct-page script it
  // is given.
  const std::vector<Case> cases = {
      {"url_direct",
       "document.title = 'x';",
       {loader, redirect, DirectPageScriptWrapper("document.title = 'x';")},
       true,
       false},
      {"url_direct", "", {loader, redirect}, true, false},
      {"pdf", "", {loader, redirect, watermark, button}, true, true},
      {"pdf_url", "ignored", {loader, redirect, watermark, button}, true, true},
      {"PDF", "", {loader, redirect}, false, true},
      {"video", "", {loader, redirect}, false, true},
  };
  // The cases share the fixture's windows_, so each OpenPlayer adds a window and a host, and the
  // checks read the newest ones.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(OpenPlayer(c.type, c.directPageScript));
    FakeHost& host = Host();
    // The title, data folder and start-page fields are the same for every type; only the scripts
    // and what gets shown vary.
    EXPECT_EQ(Window().options.title, "Tavrin V 4.15.0");
    EXPECT_EQ(host.dataFolder, "Tavrin/WebView2Data_Player");
    EXPECT_EQ(host.pages.start.window, platform::WindowKind::kPlayer);
    EXPECT_EQ(host.pages.start.contentUrl, kLesson);
    EXPECT_EQ(host.pages.start.contentType, c.type);
    EXPECT_TRUE(host.settingsApplied);
    EXPECT_EQ(host.scripts, c.scripts);
    if (c.navigates) {
      ASSERT_EQ(host.navigations.size(), 1u);
      EXPECT_EQ(host.navigations[0].url, kLesson);
      // A platform address: requested with the platform headers.
      EXPECT_FALSE(host.navigations[0].headers.empty());
      EXPECT_TRUE(host.pagesShown.empty());
    } else {
      EXPECT_TRUE(host.navigations.empty());
      // The embed page is built from the lesson URL, the watermark text and the product name.
      EXPECT_EQ(host.pagesShown,
                std::vector<std::string>{BuildContentPage(kLesson, "learner-1042", "Tavrin")});
      // At the lesson's own origin, so the framed lesson is a secure context.
      EXPECT_EQ(host.pageOrigins, std::vector<std::string>{SecureOriginOf(kLesson)});
    }
    // The window's watermark call, when expected, comes before "front".
    const std::vector<std::string> calls =
        c.windowWatermark ? std::vector<std::string>{"watermark learner-1042", "front"}
                          : std::vector<std::string>{"front"};
    EXPECT_EQ(Window().calls, calls);
    // MainWindow follows the newest player window.
    EXPECT_EQ(windows_.MainWindow(), &Window());
  }
}

// A new-window target is either loaded in the same host, answered by showing the embed page again,
// or dropped.
TEST_F(AppWindowsTest, NewWindowsGoNowhereButToWebAddressesTheRulesAllow) {
  const std::string content = kLesson;
  struct Case {
    std::string type;
    std::string target;
    std::string navigates;  // empty: nothing loaded
    bool showsPageAgain;
  };
  // Each case gives the content type, the target, the expected navigation and whether the embed
  // page is shown again.
  const std::vector<Case> cases = {
      // Script, data, local and blank targets would load in the lesson's page.
      {"video", "javascript:document.body.remove()", "", false},
      {"pdf", "JavaScript:alert(1)", "", false},
      {"video", "data:text/html,<script>parent.print()</script>", "", false},
      {"video", "blob:https://learn.mivora.example/1b4e", "", false},
      {"video", "about:blank", "", false},
      {"video", "about:srcdoc", "", false},
      {"video", "file:///etc/passwd", "", false},
      {"video", "https://", "", false},
      // Web addresses under the player's rules.
      {"pdf", "https://learn.mivora.example/other", "https://learn.mivora.example/other", false},
      {"pdf", "https://elsewhere.example/", "", false},
      {"pdf", content + "?page=2", content + "?page=2", false},
      // The lesson of the embed page: the embed page again, not the lesson bare.
      {"video", content + "#top", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.target);
    ASSERT_TRUE(OpenPlayer(c.type));
    FakeHost& host = Host();
    // Counts taken before the request, so only the change it causes is checked.
    const std::size_t navigations = host.navigations.size();
    const std::size_t pages = host.pagesShown.size();
    ASSERT_TRUE(host.onNewWindowRequested);
    host.onNewWindowRequested(c.target);
    if (c.navigates.empty()) {
      EXPECT_EQ(host.navigations.size(), navigations);
    } else {
      ASSERT_EQ(host.navigations.size(), navigations + 1);
      EXPECT_EQ(host.navigations.back().url, c.navigates);
      // The page's own request: the page rules add the platform's headers.
      EXPECT_TRUE(host.navigations.back().headers.empty());
    }
    // Only the embed lesson's own URL, even with a fragment, shows the embed page again.
    EXPECT_EQ(host.pagesShown.size(), pages + (c.showsPageAgain ? 1 : 0));
  }
}

// The cases run in order and depend on it. The bare "toggleFullscreen" enters full screen, then
// the quoted form leaves it with "framed" and a resize to the 1280x720 creation size. Matching is
// exact: {"type":"requestPrint"} opens a dialog, but {"requestPrint":true} does not.
TEST_F(AppWindowsTest, PlayerAnswersPageMessages) {
  ASSERT_TRUE(OpenPlayer("video"));
  FakeHost& host = Host();
  FakeWindow& window = Window();
  // Drops the calls made while opening, such as "front".
  window.calls.clear();
  struct Case {
    std::string message;
    std::vector<std::string> calls;
    int printDialogs;
  };
  const std::vector<Case> cases = {
      {"toggleFullscreen", {"fullscreen"}, 0},
      {"\"toggleFullscreen\"", {"framed", "resize 1280x720"}, 0},
      // Exact matches only.
      {"ToggleFullscreen", {}, 0},
      {"toggleFullscreen ", {}, 0},
      {" pageLoaded", {}, 0},
      // Shown already.
      {"pageLoaded", {}, 0},
      {"requestPrint", {}, 1},
      {"\"requestPrint\"", {}, 1},
      {R"({"type":"requestPrint"})", {}, 1},
      {R"({"requestPrint":true})", {}, 0},
      {"btn_home", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    window.calls.clear();
    const int dialogs = host.printDialogs;
    host.onWebMessage(c.message);
    EXPECT_EQ(window.calls, c.calls);
    EXPECT_EQ(host.printDialogs - dialogs, c.printDialogs);
    // No page message ever makes the player navigate.
    EXPECT_TRUE(host.navigations.empty());
  }
}

// Each print outcome posts exactly one message: that outcome's PrintResultJson.
TEST_F(AppWindowsTest, PrintOutcomesAnswerThePage) {
  ASSERT_TRUE(OpenPlayer("pdf"));
  FakeHost& host = Host();
  for (const platform::PrintOutcome outcome :
       {platform::PrintOutcome::kCancelled, platform::PrintOutcome::kPrinterUnavailable,
        platform::PrintOutcome::kSucceeded}) {
    host.posted.clear();
    host.onPrintFinished(outcome);
    EXPECT_EQ(host.posted, std::vector<std::string>{PrintResultJson(outcome)});
  }
}

// The init screen uses its own window role, a width of 1024, the shared data folder and the
// offline page. It gets the print-redirect and toolbar scripts, but no loader or watermark script.
TEST_F(AppWindowsTest, InitScreenShowsTheStartPageAndAnswersItsToolbar) {
  ASSERT_TRUE(windows_.OpenInitScreen(false));
  ASSERT_TRUE(windows_.HasInitScreen());
  FakeHost& host = Host();
  FakeWindow& window = Window();
  const std::string start = constants::kStartPageUrl.Reveal();
  EXPECT_EQ(window.options.role, "MivoraInitWindow");
  EXPECT_EQ(window.options.width, 1024);
  EXPECT_EQ(host.dataFolder, "Tavrin/WebView2Data");
  EXPECT_EQ(host.pages.start.window, platform::WindowKind::kInit);
  EXPECT_TRUE(host.pages.start.contentUrl.empty());
  EXPECT_TRUE(host.settingsApplied);
  EXPECT_EQ(host.offlinePage, OfflinePageHtml());
  EXPECT_EQ(host.scripts, (std::vector<std::string>{std::string(PrintRedirectScript()),
                                                    std::string(NavToolbarScript())}));
  ASSERT_EQ(host.navigations.size(), 1u);
  EXPECT_EQ(host.navigations[0].url, start);
  EXPECT_FALSE(host.navigations[0].headers.empty());
  EXPECT_EQ(windows_.MainWindow(), &window);

  // The start page came: the window is brought to the front.
  host.onNavigationCompleted(false, platform::WebView::NavigationError::kNetwork);
  EXPECT_EQ(window.calls, std::vector<std::string>{"front"});

  // After the clear, "btn_home" loads the start page a second time.
  window.calls.clear();
  host.onWebMessage("btn_home");
  ASSERT_EQ(host.navigations.size(), 2u);
  EXPECT_EQ(host.navigations[1].url, start);
  // One back and one reload are counted. The two "btn_fullscreen" messages toggle on then off.
  // "BTN_HOME" and the quoted "btn_back" are ignored, and so is "toggleFullscreen". "requestPrint"
  // opens one dialog.
  host.onWebMessage("btn_back");
  host.onWebMessage("btn_reload");
  host.onWebMessage("btn_fullscreen");
  host.onWebMessage("btn_fullscreen");
  host.onWebMessage("BTN_HOME");
  host.onWebMessage("\"btn_back\"");
  host.onWebMessage("toggleFullscreen");
  host.onWebMessage("requestPrint");
  EXPECT_EQ(host.backs, 1);
  EXPECT_EQ(host.reloads, 1);
  // Still two navigations, so "BTN_HOME" loaded nothing.
  EXPECT_EQ(host.navigations.size(), 2u);
  EXPECT_EQ(host.printDialogs, 1);
  // Leaving full screen keeps the window's size.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"fullscreen", "framed"}));
}

// Passing true selects the player's data folder even for the init screen.
TEST_F(AppWindowsTest, InitScreenOfAPlayerModeProcessUsesThePlayersFolder) {
  ASSERT_TRUE(windows_.OpenInitScreen(true));
  EXPECT_EQ(Host().dataFolder, "Tavrin/WebView2Data_Player");
}

// Closing the window from inside the host's start is treated as a normal end: success, no error
// text, one host close.
TEST_F(AppWindowsTest, ClosingTheWindowWhileTheBrowserStartsIsANormalEnd) {
  // The user closes the window while the browser is coming up.
  prepareHost_ = [this](FakeHost& host) {
    host.whileStarting = [this] { madeWindows_.back()->Close(); };
  };
  for (const bool player : {true, false}) {
    SCOPED_TRACE(player ? "player" : "init screen");
    // A local AppWindows keeps the fixture's instance untouched. FakeParts still records into the
    // fixture's vectors, so Host() returns this one's host.
    AppWindows windows(FakeParts());
    ::testing::internal::CaptureStderr();
    const bool opened =
        player ? windows.OpenPlayer(windows.CreateTopLevelWindow(1280, 720, "TavrinWindow"))
               : windows.OpenInitScreen(false);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    // Nothing at all is written to stderr.
    EXPECT_EQ(told, "");
    FakeHost& host = Host();
    // The close from whileStarting closed the host, so settings were never applied and nothing was
    // navigated.
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(host.settingsApplied);
    EXPECT_TRUE(host.navigations.empty());
    EXPECT_EQ(windows.MainWindow(), nullptr);
    // The host is closed once, whatever comes after.
    windows.ShutdownHosts();
    EXPECT_EQ(host.closes, 1);
  }
}

// A start failure shows up as a false return and one stderr report: a heading, a message, a blank
// line, then the failure's status text.
TEST_F(AppWindowsTest, AFailedStartIsShownWithItsStatusText) {
  const std::string status =
      "WebView2 initialization failed. First=0x8007000B at CreateEnvironmentCall; "
      "last=0x8007000B at CreateEnvironmentCall; runtime=Evergreen 2.0; lastUserData=/d";
  prepareHost_ = [&status](FakeHost& host) {
    host.answer = platform::WebView::StartFailure{static_cast<std::int32_t>(0x8007000Bu), status};
  };
  for (const bool player : {true, false}) {
    SCOPED_TRACE(player ? "player" : "init screen");
    ::testing::internal::CaptureStderr();
    // Each iteration makes a new host from prepareHost_, so both the player and the init screen
    // meet the same failure.
    const bool opened = player ? OpenPlayer("pdf") : windows_.OpenInitScreen(false);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(told, "WebView2 Error\nFailed to initialize WebView2.\n\n" + status + "\n");
    EXPECT_FALSE(Host().settingsApplied);
  }
  // The init screen's host existed: the start-up sequence adds no box of its
  // own.
  EXPECT_TRUE(windows_.HasInitScreen());
}

// Closing the window closes its host once. A later ShutdownHosts does not close it again.
TEST_F(AppWindowsTest, AClosedWindowClosesTheHostOnceAndEndsTheMainWindow) {
  ASSERT_TRUE(OpenPlayer("pdf"));
  FakeHost& host = Host();
  Window().Close();
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(windows_.MainWindow(), nullptr);
  windows_.ShutdownHosts();
  EXPECT_EQ(host.closes, 1);
}

// After the browser process goes away, the stopped page is shown and nothing reloads until the
// page's reload request arrives.
TEST_F(AppWindowsTest, ProcessGoneShowsTheStoppedPageAndOnlyTheLearnerReloads) {
  // Navigated content comes back through a navigation with the platform
  // headers, the embed page as generated again; no script is added twice.
  for (const std::string type : {"pdf", "video"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(OpenPlayer(type));
    FakeHost& host = Host();
    const std::vector<std::string> scripts = host.scripts;
    const std::size_t navigations = host.navigations.size();
    const std::size_t pages = host.pagesShown.size();

    for (const auto why : {platform::WebView::ProcessGone::kWebProcessCrashed,
                           platform::WebView::ProcessGone::kNetworkProcess}) {
      host.onProcessGone(why);
      // After each loss, the sum of navigations and shown pages stays where it was.
      EXPECT_EQ(host.navigations.size() + host.pagesShown.size(), navigations + pages)
          << "reloaded on its own";
    }
    // One stopped page per loss, so two in all.
    ASSERT_EQ(host.localPages.size(), 2u);
    // The stopped page carries the default Arabic message and the reload URI that leads back to
    // onLocalPageReload.
    EXPECT_NE(host.localPages[0].find(DefaultStoppedPageTexts().messageArabic), std::string::npos);
    EXPECT_NE(host.localPages[0].find(platform::WebView::kLocalPageReloadUri), std::string::npos);

    host.onLocalPageReload();
    EXPECT_EQ(host.scripts, scripts);
    // Navigated content comes back as a navigation to the lesson; embed-page content comes back as
    // the same generated page.
    if (type == "pdf") {
      ASSERT_EQ(host.navigations.size(), navigations + 1);
      EXPECT_EQ(host.navigations.back().url, kLesson);
      EXPECT_FALSE(host.navigations.back().headers.empty());
    } else {
      ASSERT_EQ(host.pagesShown.size(), pages + 1);
      EXPECT_EQ(host.pagesShown.back(), host.pagesShown.front());
    }
  }
}

// The shipped language files must hold the same four texts as the defaults, and any text put into
// the stopped page is escaped.
TEST(StoppedPageTexts, ShippedFilesHoldTheDefaultsAndTextsAreEscaped) {
  const StoppedPageTexts shipped = LoadStoppedPageTexts(TAVRIN_SHIPPED_LANG_DIR, "");
  const StoppedPageTexts defaults = DefaultStoppedPageTexts();
  EXPECT_EQ(shipped.messageEnglish, defaults.messageEnglish);
  EXPECT_EQ(shipped.messageArabic, defaults.messageArabic);
  EXPECT_EQ(shipped.reloadEnglish, defaults.reloadEnglish);
  EXPECT_EQ(shipped.reloadArabic, defaults.reloadArabic);
  // Language files are the user's to edit: their text is never markup.
  const std::string page = StoppedPageHtml({"<img src=x onerror=alert(1)>", "ع", "Reload\"", "ع"},
                                           "tavrin-local:reload");
  // The raw tag is absent and its escaped form is present, so the text was not inserted as markup.
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;img"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
