// The web host's start-up and shutdown on a virtual display, without pages:
// argument checks, the failure and status texts, one host per data folder,
// and web processes ending with Close.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/web_host_setup.h"
#include "net/pin_store.h"
#include "platform/linux/web_view_gtk.h"
#include "platform/web_view.h"

namespace tavrin::platform::WebView {
namespace {

using ::testing::MatchesRegex;

using StartResult = Result<std::string, StartFailure>;

// A host that loads the extension from the build tree.
std::unique_ptr<WebViewHost> TestHost() {
  return CreateWebViewHost(TAVRIN_TEST_WEB_EXTENSION_DIR);
}

// What the program gives the window kind's pages.
PageSetup Pages(platform::WindowKind kind) {
  return PageSetupFor(kind);
}

class WebViewHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = gtk_init_check(nullptr, nullptr);
    PinStore::Instance().SetPins(DefaultPins());
  }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no display";
    char folder[] = "/tmp/tavrin-webview-host.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    data_home_ = folder;
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(window_), overlay_);
    gtk_widget_show_all(window_);
  }

  void TearDown() override {
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  NativeContainer* Container() { return AsNativeContainer(GTK_CONTAINER(overlay_)); }

  static inline bool display_ = false;
  std::string data_home_;
  GtkWidget* window_ = nullptr;
  GtkWidget* overlay_ = nullptr;
};

std::string Runtime() {
  return "Evergreen " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

// Our web processes that are still running (not exited, not waiting to be
// reaped). The engine's network process is left out: Close waits for the web
// processes, which report themselves.
std::set<pid_t> RunningWebProcesses() {
  std::set<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    if (parent == getpid() && state != 'Z' && state != 'X' && name.rfind("WebKitWebProc", 0) == 0) {
      children.insert(pid);
    }
  }
  closedir(proc);
  return children;
}

// The web processes started since before that still run.
std::set<pid_t> StartedSince(const std::set<pid_t>& before) {
  std::set<pid_t> started;
  for (const pid_t pid : RunningWebProcesses()) {
    if (before.count(pid) == 0) started.insert(pid);
  }
  return started;
}

TEST_F(WebViewHostTest, RefusesAMissingContainerOrFolderAtOnce) {
  GtkWidget* label = gtk_label_new("not a container");
  g_object_ref_sink(label);
  const std::vector<std::pair<NativeContainer*, std::string>> cases = {
      {nullptr, "Tavrin/WebView2Data"},
      {reinterpret_cast<NativeContainer*>(label), "Tavrin/WebView2Data"},
      {Container(), ""},
  };
  for (const auto& [container, suffix] : cases) {
    auto host = TestHost();
    const StartResult started =
        host->Initialize(container, suffix, Pages(platform::WindowKind::kPlayer));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, kInvalidArgument);
    EXPECT_EQ(started.error().status, "Invalid parent window or user-data folder.");
    EXPECT_FALSE(host->IsReady());
  }
  g_object_unref(label);
}

TEST_F(WebViewHostTest, FailureTextNamesFirstAndLastAttempt) {
  // A file where the folder should go: neither the folder nor its recovery
  // sibling can be created.
  std::ofstream(data_home_ + "/Blocked").put('x');
  auto host = TestHost();
  const StartResult started = host->Initialize(Container(), "Blocked/WebView2Data",
                                               Pages(platform::WindowKind::kPlayer), 2);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().code, FailureFromErrno(ENOTDIR));
  const std::string base = data_home_ + "/Blocked/WebView2Data_Evergreen_Env5";
  EXPECT_THAT(started.error().status,
              MatchesRegex("WebView2 initialization failed\\. "
                           "First=0x80070014 at CreateUserDataFolder; "
                           "last=0x80070014 at CreateUserDataFolder; runtime=" +
                           Runtime() + "; lastUserData=" + base + "_Recovery_" +
                           std::to_string(getpid()) + "_[0-9]+_1"));
}

TEST_F(WebViewHostTest, NoBrowserWithoutTheExtension) {
  for (const std::string& folder : {std::string(), data_home_}) {
    auto host = CreateWebViewHost(folder);
    const std::set<pid_t> before = RunningWebProcesses();
    const StartResult started =
        host->Initialize(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kPlayer));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, FailureFromErrno(ENOENT)) << folder;
    EXPECT_THAT(started.error().status, ::testing::HasSubstr("at CreateEnvironmentCall;"));
    EXPECT_TRUE(StartedSince(before).empty());
  }
}

TEST_F(WebViewHostTest, OneHostPerFolderAndTheNextOneRecovers) {
  auto first = TestHost();
  const StartResult first_started =
      first->Initialize(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kPlayer));
  ASSERT_TRUE(first_started) << first_started.error().status;
  const std::string folder = data_home_ + "/Tavrin/WebView2Data_Evergreen_Env5";
  EXPECT_EQ(*first_started, "WebView2 initialized with " + Runtime() + "; userData=" + folder);

  auto second = TestHost();
  const StartResult second_started =
      second->Initialize(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kInit));
  ASSERT_FALSE(second_started);
  EXPECT_EQ(second_started.error().status,
            "WebView2 initialization failed. First=0x8007000B at "
            "CreateEnvironmentCall; last=0x8007000B at CreateEnvironmentCall; "
            "runtime=" +
                Runtime() + "; lastUserData=" + folder);

  auto third = TestHost();
  const StartResult third_started =
      third->Initialize(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kInit), 2);
  ASSERT_TRUE(third_started) << third_started.error().status;
  EXPECT_THAT(*third_started, MatchesRegex(".*; userData=" + folder + "_Recovery_[0-9_]+_1"));
}

TEST_F(WebViewHostTest, CloseWaitsForTheWebProcesses) {
  const std::set<pid_t> before = RunningWebProcesses();
  auto host = TestHost();
  const StartResult started =
      host->Initialize(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kPlayer));
  ASSERT_TRUE(started) << started.error().status;
  EXPECT_TRUE(host->IsReady());
  EXPECT_TRUE(StartedSince(before).empty()) << "a web process starts with the first page";
  // The page is shown once its process's extension has said it took its
  // start data: only then is the process known to Close.
  bool loaded = false;
  host->onNavigationCompleted = [&loaded](bool, NavigationError) { loaded = true; };
  host->NavigateToString("<p>lesson</p>");
  for (int i = 0; i < 3000 && !loaded; ++i) g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(StartedSince(before).empty()) << "the engine's web process runs";
  host->Close(5000);
  EXPECT_FALSE(host->IsReady());
  EXPECT_THAT(StartedSince(before), ::testing::IsEmpty());
  host->Close(5000);  // once only
}

// The browser prepared while the link is read: unseen, with its web process
// started and waiting for its start data until Initialize takes it over;
// discarded by Close, or when the pages need other content rules, so that the
// folder serves the next host.
TEST_F(WebViewHostTest, PreparedBrowserIsTakenOverOrDiscarded) {
  const std::string folder = data_home_ + "/Tavrin/WebView2Data_Evergreen_Env5";
  const std::set<pid_t> before = RunningWebProcesses();
  // The web process starts while the program still reads the link.
  const auto process_started_ahead = [&before] {
    for (int i = 0; i < 1000 && StartedSince(before).empty(); ++i) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
    }
    return StartedSince(before);
  };
  auto discarded = TestHost();
  discarded->Prepare(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kPlayer));
  ASSERT_EQ(process_started_ahead().size(), 1u);
  // Let it report itself, so that Close waits for it.
  for (int i = 0; i < 100; ++i) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
  }
  discarded->Close(5000);
  EXPECT_THAT(StartedSince(before), ::testing::IsEmpty());

  PageSetup other_rules = Pages(platform::WindowKind::kPlayer);
  nlohmann::json rules = nlohmann::json::parse(other_rules.contentRules);
  ASSERT_FALSE(rules.empty());
  rules.push_back(rules.front());
  other_rules.contentRules = rules.dump();
  for (const bool same_rules : {true, false}) {
    auto host = TestHost();
    host->Prepare(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kPlayer));
    // Held, so a view made afresh cannot take its address.
    WebKitWebView* view = WebKitViewOf(*host);
    ASSERT_NE(view, nullptr);
    g_object_ref(view);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(view)));
    const std::set<pid_t> ahead = process_started_ahead();
    ASSERT_EQ(ahead.size(), 1u);

    const StartResult started =
        host->Initialize(Container(), "Tavrin/WebView2Data",
                         same_rules ? Pages(platform::WindowKind::kPlayer) : other_rules);
    ASSERT_TRUE(started) << started.error().status;
    EXPECT_EQ(*started, "WebView2 initialized with " + Runtime() + "; userData=" + folder);
    EXPECT_EQ(WebKitViewOf(*host) == view, same_rules) << "taken over only with the same rules";
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(WebKitViewOf(*host))));
    // The first page shows in the process started ahead, once it has its
    // start data (or, discarded, in one of the new engine's).
    bool loaded = false;
    host->onNavigationCompleted = [&loaded](bool success, NavigationError) { loaded = success; };
    host->NavigateToString("<p>lesson</p>");
    for (int i = 0; i < 3000 && !loaded; ++i) g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(loaded) << same_rules;
    if (same_rules) {
      EXPECT_EQ(StartedSince(before), ahead);
    }
    host->Close(5000);
    EXPECT_THAT(StartedSince(before), ::testing::IsEmpty());
    g_object_unref(view);
  }
}

// A web process whose extension loads but puts no rules in force: its page
// never loads, and the window code hears of it as of a failed start.
TEST_F(WebViewHostTest, WebProcessWithoutItsRulesIsAFailedStart) {
  const std::string folder = data_home_ + "/Tavrin/WebView2Data_Evergreen_Env5";
  const struct {
    const char* extension;
    std::int32_t code;
  } cases[] = {
      {"stand-in-refusing", kFailed},
      {"stand-in-silent", FailureFromErrno(ETIMEDOUT)},
  };
  for (const auto& c : cases) {
    auto host = CreateWebViewHost(std::string(TAVRIN_STAND_IN_EXTENSIONS_DIR) + "/" + c.extension);
    const StartResult started =
        host->Initialize(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kPlayer));
    ASSERT_TRUE(started) << started.error().status;
    std::vector<StartFailure> failures;
    bool loaded = false;
    host->onStartFailed = [&failures](const StartFailure& f) { failures.push_back(f); };
    host->onNavigationCompleted = [&loaded](bool success, NavigationError) { loaded |= success; };
    host->NavigateToString("<p>lesson</p>");
    const gint64 end = g_get_monotonic_time() + 45 * G_USEC_PER_SEC;
    while (failures.empty() && g_get_monotonic_time() < end) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
    }
    // Later pages are refused too, and the failure is told once.
    host->NavigateToString("<p>again</p>");
    for (int i = 0; i < 50; ++i) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(10000);
    }
    ASSERT_EQ(failures.size(), 1u) << c.extension;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(c.code));
    EXPECT_EQ(failures[0].code, c.code) << c.extension;
    EXPECT_EQ(failures[0].status, std::string("WebView2 initialization failed. First=") + code +
                                      " at CreateEnvironmentCallback; last=" + code +
                                      " at CreateEnvironmentCallback; runtime=" + Runtime() +
                                      "; lastUserData=" + folder);
    EXPECT_FALSE(loaded) << c.extension;
    host->Close(5000);
  }
}

TEST_F(WebViewHostTest, WindowGoneUnderARunningHost) {
  const std::set<pid_t> before = RunningWebProcesses();
  auto host = TestHost();
  const StartResult started =
      host->Initialize(Container(), "Tavrin/WebView2Data", Pages(platform::WindowKind::kInit));
  ASSERT_TRUE(started) << started.error().status;
  gtk_widget_destroy(window_);
  window_ = nullptr;
  EXPECT_FALSE(host->IsReady());
  // Nothing left to drive: these do nothing.
  host->Navigate("https://learn.mivora.example/", {});
  host->AddScriptOnDocumentCreated("1");
  EXPECT_FALSE(host->PostWebMessage("{}"));
  host->Close(5000);
  EXPECT_THAT(StartedSince(before), ::testing::IsEmpty());
}

}  // namespace
}  // namespace tavrin::platform::WebView
