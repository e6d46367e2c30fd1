/*
 * Exercises the Linux shell services: splash sizing, URL-scheme registration through desktop
 * entries and mimeapps.list, the single-instance lock and its folder, handing work to the main
 * GLib loop, the once-only shutdown hook, and stop-signal handling. Pure functions are checked
 * against case tables. The other tests run against temporary folders under /tmp, with XDG
 * variables pointed at them and restored afterwards. The registration test puts a wrapper for
 * update-desktop-database first on PATH to record which call started each refresh, and compares
 * inode and modification time to tell rewritten files from untouched ones. Signal tests run in
 * child processes, because the handlers stay installed.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/instance_lock_folder.h"
#include "platform/linux/stop_request_fd.h"
#include "platform/main_loop.h"
#include "platform/scheme_registration.h"
#include "platform/shutdown_hook.h"
#include "platform/splash.h"
#include "platform/stop_signals.h"

namespace tavrin::platform {
namespace {

// In the second case 0.7 of the 600-pixel screen height is 420, so the 450 square shrinks to 420 x
// 420. In the fourth case 900 x 300 limited to a width of 700 gives a height of 300 x 700 / 900 =
// 233.3, which rounds to 233.
TEST(FitSplashTest, LimitsBySizeAndScreen) {
  struct Case {
    int image_w, image_h, max_w, max_h, screen_w, screen_h;
    SplashSize expected;
  };
  const Case cases[] = {
      {450, 450, 700, 450, 1920, 1080, {450, 450}},  // fits
      {450, 450, 700, 450, 1000, 600, {420, 420}},   // 0.7 x 600 caps the height
      {450, 450, 0, 0, 0, 0, {450, 450}},            // zero limits: 700 x 450, screen unknown
      {900, 300, 0, 0, 0, 0, {700, 233}},            // scaled, rounded
      {450, 450, 700, 450, 1, 1, {450, 450}},        // 0.7 of a 1-pixel screen is 0: no cap
      {450, 450, 700, 450, 2, 2, {1, 1}},            // never below one pixel
      {0, 450, 700, 450, 1920, 1080, {0, 0}},        // no image
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitSplash(c.image_w, c.image_h, c.max_w, c.max_h, c.screen_w, c.screen_h), c.expected)
        << c.image_w << "x" << c.image_h << " on " << c.screen_w << "x" << c.screen_h;
  }
}

// A plain path stays bare, and a percent sign is doubled even without quotes. Other paths are
// wrapped in double quotes. As the expected strings show, each $, " and ` gets two backslashes in
// front, a backslash becomes four, and a newline becomes backslash-n. An empty path becomes a
// quoted empty argument.
TEST(SchemeRegistrationTest, ExecArgumentsStayOneArgument) {
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/tavrin/tavrin", "/opt/tavrin/tavrin"},
      {"/home/a b/tavrin", "\"/home/a b/tavrin\""},
      {"/x/100%/t", "/x/100%%/t"},
      {"/x/$HOME\"`/t", "\"/x/\\\\$HOME\\\\\"\\\\`/t\""},
      {"/x\\y/t", "\"/x\\\\\\\\y/t\""},
      {"/a\nb", "\"/a\\nb\""},
      {"", "\"\""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(QuoteExecArgument(path), expected) << path;
}

// The Exec line quotes the path because it contains a space, then appends %u for the URL. MimeType
// lists the x-scheme-handler type of the scheme, followed by a semicolon.
TEST(SchemeRegistrationTest, DesktopEntry) {
  SchemeRegistration registration;
  registration.scheme = "corvela";
  registration.description = "Mivora Desktop Player";
  registration.executablePath = "/opt/my apps/tavrin";
  registration.iconName = "tavrin";
  EXPECT_EQ(DesktopEntryId("corvela"), "corvela.desktop");
  EXPECT_EQ(DesktopEntryText(registration),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Mivora Desktop Player\n"
            "Exec=\"/opt/my apps/tavrin\" %u\n"
            "Icon=tavrin\n"
            "MimeType=x-scheme-handler/corvela;\n"
            "NoDisplay=true\n"
            "Terminal=false\n");
}

// Each case is applied twice, and the second call must return its input unchanged. In the third
// case the handler lines, including one with spaces around '=' and a duplicate, are replaced by a
// single line right after the section header. The comment and the same key under Removed
// Associations are kept. The fourth case shows that a longer type sharing the prefix is not
// mistaken for this one, and that a missing final newline is added.
TEST(SchemeRegistrationTest, DefaultHandlerKeepsOtherLines) {
  const std::string type = "x-scheme-handler/corvela";
  const std::pair<std::string, std::string> cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/corvela=corvela.desktop\n"},
      {"[Added Associations]\ntext/plain=ed.desktop\n",
       "[Added Associations]\ntext/plain=ed.desktop\n\n"
       "[Default Applications]\nx-scheme-handler/corvela=corvela.desktop\n"},
      {"# mine\n[Default Applications]\ntext/html=web.desktop\n"
       "x-scheme-handler/corvela = old.desktop\nx-scheme-handler/corvela=older.desktop\n"
       "[Removed Associations]\nx-scheme-handler/corvela=gone.desktop\n",
       "# mine\n[Default Applications]\nx-scheme-handler/corvela=corvela.desktop\n"
       "text/html=web.desktop\n"
       "[Removed Associations]\nx-scheme-handler/corvela=gone.desktop\n"},
      {"[Default Applications]\nx-scheme-handler/corvelax=other.desktop",
       "[Default Applications]\nx-scheme-handler/corvela=corvela.desktop\n"
       "x-scheme-handler/corvelax=other.desktop\n"},
  };
  for (const auto& [before, after] : cases) {
    const std::string once = WithDefaultHandler(before, type, "corvela.desktop");
    EXPECT_EQ(once, after) << before;
    EXPECT_EQ(WithDefaultHandler(once, type, "corvela.desktop"), once) << "not idempotent";
  }
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  // Saves the old value only on the first Set of a name, so setting one variable several times
  // still restores its value from before the test. A nullopt records that the variable was unset.
  void Set(const std::string& name, const std::string& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
  }
  // Puts back each saved value, and unsets variables that did not exist before.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Reads the whole file as bytes. A missing file yields an empty string.
std::string TextOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What tells a rewrite apart: a file replaced by a rename has a new inode.
std::pair<ino_t, std::int64_t> Stamp(const std::filesystem::path& path) {
  struct stat st {};
  // A missing file stamps as {0, 0}, so two checks of an absent file compare equal.
  if (stat(path.c_str(), &st) != 0) return {0, 0};
  // Converts the time to nanoseconds since the epoch; for example 5 s and 7 ns give 5000000007. A
  // rewrite within the same second therefore still shows as a change.
  return {st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

// Polls every 50 ms, at most 200 times (about ten seconds), then checks once more so that the last
// state decides the result.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 200 && !condition(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// No child left to reap, running or ended: the refresh was started detached.
bool NoChildren() {
  // waitpid(-1, WNOHANG) fails with ECHILD only when the process has no children at all. A running
  // child would make it return 0, and an ended but unreaped child would make it return that
  // child's pid.
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(SchemeRegistrationTest, WritesAndRefreshesOnlyWhatChanged) {
  gchar* tool = g_find_program_in_path("update-desktop-database");
  if (tool == nullptr) GTEST_SKIP() << "update-desktop-database is not installed";
  const std::string real_tool = tool;
  g_free(tool);

  // mkdtemp replaces the X's in place, so afterwards pattern holds the name of the created folder.
  char pattern[] = "/tmp/scheme-registration-test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root = pattern;
  // The real refresh, behind a wrapper that notes which registration started it.
  std::filesystem::create_directories(root / "bin");
  const std::filesystem::path runs = root / "runs";
  // The wrapper appends $REGISTRATION to the runs file, then execs the real tool with the same
  // arguments. The runs file therefore lists, in order, each registration that started a refresh.
  std::ofstream(root / "bin" / "update-desktop-database")
      << "#!/bin/sh\necho \"$REGISTRATION\" >> '" << runs.string() << "'\nexec '" << real_tool
      << "' \"$@\"\n";
  // owner_all makes the script executable for the test user.
  std::filesystem::permissions(root / "bin" / "update-desktop-database",
                               std::filesystem::perms::owner_all);
  std::ofstream(root / "icon16.png") << "sixteen";
  std::ofstream(root / "icon32.png") << "thirty-two";

  ScopedEnvironment environment;
  environment.Set("XDG_DATA_HOME", (root / "data").string());
  environment.Set("XDG_CONFIG_HOME", (root / "config").string());
  // Putting bin first on PATH makes the registration find the wrapper before the real tool.
  environment.Set("PATH", (root / "bin").string() + ":" + std::getenv("PATH"));

  SchemeRegistration registration;
  registration.scheme = "corvela";
  registration.description = "Mivora Desktop Player";
  registration.executablePath = "/opt/tavrin/bin/tavrin";
  registration.iconName = "tavrin";
  // Icon sources are keyed by pixel size; the expected copies below sit in
  // hicolor/<size>x<size>/apps under the data folder, named after iconName.
  registration.iconFiles = {{16, (root / "icon16.png").string()},
                            {32, (root / "icon32.png").string()}};
  const std::filesystem::path applications = root / "data" / "applications";
  const std::filesystem::path entry = applications / "corvela.desktop";
  const std::filesystem::path mimeapps = root / "config" / "mimeapps.list";
  const std::filesystem::path icon16 = root / "data/icons/hicolor/16x16/apps/tavrin.png";
  const std::filesystem::path icon32 = root / "data/icons/hicolor/32x32/apps/tavrin.png";
  // Stamps are indexed in this order: 0 the entry, 1 mimeapps.list, 2 the 16-pixel icon, 3 the
  // 32-pixel icon.
  const std::vector<std::filesystem::path> files = {entry, mimeapps, icon16, icon32};
  const auto stamps = [&] {
    std::vector<std::pair<ino_t, std::int64_t>> all;
    for (const auto& file : files) all.push_back(Stamp(file));
    return all;
  };
  // Becomes true once the real tool has written the handler into mimeinfo.cache. The refresh runs
  // detached, so this is waited for rather than checked at once.
  const auto cached = [&] {
    return TextOf(applications / "mimeinfo.cache")
               .find("x-scheme-handler/corvela=corvela.desktop;") != std::string::npos;
  };

  environment.Set("REGISTRATION", "first");
  ASSERT_EQ(RegisterUrlScheme(registration), 1);
  // Checked straight after the call: the refresh must not remain as a child of this process,
  // whether it is still running or has already ended.
  EXPECT_TRUE(NoChildren());
  EXPECT_EQ(TextOf(entry), DesktopEntryText(registration));
  EXPECT_EQ(TextOf(mimeapps), "[Default Applications]\nx-scheme-handler/corvela=corvela.desktop\n");
  EXPECT_EQ(TextOf(icon16), "sixteen");
  EXPECT_EQ(TextOf(icon32), "thirty-two");
  // On failure the runs file is printed, which shows whether the wrapper was started at all.
  ASSERT_TRUE(WaitUntil(cached)) << TextOf(runs);

  // Nothing changed: nothing is written and nothing runs.
  const auto before = stamps();
  environment.Set("REGISTRATION", "unchanged");
  ASSERT_EQ(RegisterUrlScheme(registration), 1);
  EXPECT_TRUE(NoChildren());
  // Equal stamps mean no file was replaced or rewritten.
  EXPECT_EQ(stamps(), before);

  // The program moved, another program took the default and one icon
  // changed: those three files are written, the other icon is left alone,
  // and the new entry is refreshed once.
  registration.executablePath = "/home/learner/Apps/tavrin/bin/tavrin";
  // Both edits are made before the edited stamps are taken, so the comparisons below see only what
  // the registration itself writes.
  std::ofstream(mimeapps) << "[Default Applications]\nx-scheme-handler/corvela=other.desktop\n";
  std::ofstream(root / "icon32.png") << "thirty-two, redrawn";
  const auto edited = stamps();
  environment.Set("REGISTRATION", "moved");
  ASSERT_EQ(RegisterUrlScheme(registration), 1);
  EXPECT_TRUE(NoChildren());
  const auto after = stamps();
  // Index 2, the unedited 16-pixel icon, must keep its stamp. Indexes 0, 1 and 3 must have
  // changed.
  EXPECT_NE(after[0], edited[0]);
  EXPECT_NE(after[1], edited[1]);
  EXPECT_EQ(after[2], edited[2]);
  EXPECT_NE(after[3], edited[3]);
  EXPECT_EQ(TextOf(entry), DesktopEntryText(registration));
  EXPECT_EQ(TextOf(mimeapps), "[Default Applications]\nx-scheme-handler/corvela=corvela.desktop\n");
  EXPECT_EQ(TextOf(icon32), "thirty-two, redrawn");
  // Exactly "first" and "moved" are recorded: the unchanged run started no refresh.
  EXPECT_TRUE(WaitUntil([&] { return TextOf(runs) == "first\nmoved\n"; })) << TextOf(runs);

  std::filesystem::remove_all(root);
}

// Points XDG_RUNTIME_DIR at a fresh folder for each test, so locks from different tests never
// meet. Afterwards it restores the old value, or unsets the variable if there was none.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/instance-lock-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    if (previous != nullptr) previous_ = previous;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (previous_) {
      setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(folder_);
  }
  std::string folder_;
  std::optional<std::string> previous_;
};

TEST_F(InstanceLockTest, HeldUntilReleased) {
  // The test expects the lock file to be created directly in the runtime folder, under the given
  // name.
  Result<std::unique_ptr<InstanceLock>> first = InstanceLock::Acquire("MivoraPlayer.WebView2.1f");
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/MivoraPlayer.WebView2.1f"));
  // flock conflicts between two opens even within one process.
  const Result<std::unique_ptr<InstanceLock>> held =
      InstanceLock::Acquire("MivoraPlayer.WebView2.1f");
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().code, ErrorCode::kInUse);
  Result<std::unique_ptr<InstanceLock>> other = InstanceLock::Acquire("MivoraPlayer.WebView2.2f");
  EXPECT_TRUE(other);
  // Resetting the unique_ptr releases the lock. Once the first lock is released, its name can be
  // acquired again.
  other->reset();
  first->reset();
  EXPECT_TRUE(InstanceLock::Acquire("MivoraPlayer.WebView2.1f"));
}

TEST_F(InstanceLockTest, RefusesPathsAndFallsBackToPrivateTmpFolder) {
  // A name that would climb out of the folder and an empty name must both fail, with an error code
  // other than kInUse.
  for (const char* name : {"../escape", ""}) {
    const Result<std::unique_ptr<InstanceLock>> lock = InstanceLock::Acquire(name);
    ASSERT_FALSE(lock) << name;
    EXPECT_NE(lock.error().code, ErrorCode::kInUse) << name;
  }

  // A runtime folder others may write to is no place for the lock either.
  const std::string open_to_others = folder_ + "/open";
  ASSERT_TRUE(std::filesystem::create_directory(open_to_others));
  // perms::all makes the folder writable by everyone (mode 0777).
  std::filesystem::permissions(open_to_others, std::filesystem::perms::all);
  for (const std::string& unusable :
       std::vector<std::string>{"", "relative/folder", "/no/such/folder", open_to_others}) {
    // Empty, relative, missing and world-writable runtime folders must all fall back to the
    // per-user folder under /tmp, named with the effective uid.
    setenv("XDG_RUNTIME_DIR", unusable.c_str(), 1);
    const std::string folder = InstanceLockFolder();
    EXPECT_EQ(folder, "/tmp/tavrin-" + std::to_string(geteuid())) << unusable;
    const auto permissions = std::filesystem::status(folder).permissions();
    // Only the owner bits may be set, whatever the umask.
    EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  }
}

// Runs the main context on this (the main) thread until `done`.
void IterateUntil(const std::atomic<bool>& done) {
  while (!done.load()) g_main_context_iteration(nullptr, FALSE);
}

TEST(MainLoopTest, OtherThreadsHandWorkToTheMainThread) {
  // The test's own thread is marked as main, so work posted by the worker must run here while
  // IterateUntil turns the loop.
  MarkMainThread();
  const std::thread::id main_id = std::this_thread::get_id();
  std::thread::id ran_on;
  bool waited = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The worker blocks until the closure has run on the main thread or ten seconds have passed.
    // waited records which of the two happened.
    waited = RunOnMainThreadAndWait([&] { ran_on = std::this_thread::get_id(); },
                                    std::chrono::seconds(10));
    done.store(true);
  });
  // Without iterating the default context here, the posted work would never run and the worker
  // would give up after ten seconds.
  IterateUntil(done);
  worker.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(ran_on, main_id);

  // On the main thread itself the work runs at once.
  bool ran_here = false;
  // A limit of 1 ms is enough here because, called on the main thread, the work runs at once.
  EXPECT_TRUE(RunOnMainThreadAndWait([&] { ran_here = true; }, std::chrono::milliseconds(1)));
  EXPECT_TRUE(ran_here);
}

TEST(MainLoopTest, WorkNotTakenUpInTimeNeverRuns) {
  MarkMainThread();
  std::atomic<bool> ran{false};
  bool waited = true;
  // The main thread is busy (not iterating) for the whole wait.
  std::thread worker([&] {
    // Nothing iterates the context during the 100 ms limit, so the wait must time out.
    waited = RunOnMainThreadAndWait([&] { ran.store(true); }, std::chrono::milliseconds(100));
  });
  worker.join();
  EXPECT_FALSE(waited);
  // The loop comes back later: the abandoned work is dropped.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(ran.load());
}

int g_hook_calls = 0;
void CountingHook() {
  ++g_hook_calls;
}

// Eight threads, released together through go, all call RunShutdownHookOnce, and one more call
// follows after they join. The counter must still read 1.
TEST(ShutdownHookTest, RunsOnceAcrossThreads) {
  SetShutdownHook(CountingHook);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&go] {
      while (!go.load()) std::this_thread::yield();
      RunShutdownHookOnce();
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  RunShutdownHookOnce();
  // Clearing the hook stops later tests in this process from adding to the counter.
  SetShutdownHook(nullptr);
  EXPECT_EQ(g_hook_calls, 1);
}

// Each runs in a child process: the handlers stay for the life of the process.
[[noreturn]] void SignalTwice() {
  InstallStopSignalHandlers();
  // raise delivers the signal to this single-threaded child before it returns, so the checks below
  // already see its effect.
  raise(SIGINT);
  pollfd wake{StopRequestFd(), POLLIN, 0};
  // The first SIGINT must set the stop flag, record its name, and make the wake-up descriptor
  // readable without blocking (poll timeout 0).
  const bool recorded = StopRequested() && StopSignalName() == "SIGINT" && poll(&wake, 1, 0) == 1;
  if (!recorded) std::_Exit(3);
  // The second stop signal must end the process by that signal. Reaching _Exit(4) would fail the
  // death test.
  raise(SIGTERM);
  std::_Exit(4);
}

[[noreturn]] void SignalIgnoredBeforeStart() {
  // A signal that was ignored before the handlers are installed must stay ignored, so the raise
  // below does nothing and StopRequested stays false.
  std::signal(SIGINT, SIG_IGN);
  InstallStopSignalHandlers();
  raise(SIGINT);
  std::_Exit(StopRequested() ? 3 : 0);
}

TEST(StopSignalsTest, FirstSignalIsRecordedAndWakesTheLoopSecondEndsTheProcess) {
  // EXPECT_EXIT runs SignalTwice in a child process and requires death by SIGTERM. Exit code 3
  // would instead mean the first SIGINT was not recorded.
  EXPECT_EXIT(SignalTwice(), ::testing::KilledBySignal(SIGTERM), "");
}

TEST(StopSignalsTest, SignalIgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(SignalIgnoredBeforeStart(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavrin::platform
