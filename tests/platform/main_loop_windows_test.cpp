// The main loop on Windows: work handed over from other threads, and the
// requests to stop (taskkill, the end of the session, Ctrl+Break) in a
// program of their own, each ending its loop in order.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/main_loop.h"
#include "platform/windows/text_conversion.h"
#include "windows_desktop.h"

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;

// Runs what the main thread has been handed until `done`.
void PumpUntil(const std::atomic<bool>& done) {
  while (!done.load()) {
    DrainPendingEvents();
    std::this_thread::sleep_for(1ms);
  }
}

TEST(WindowsMainLoop, OtherThreadsHandWorkToTheMainThread) {
  MarkMainThread();
  const std::thread::id main_id = std::this_thread::get_id();
  std::thread::id ran_on;
  bool waited = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    waited = RunOnMainThreadAndWait([&] { ran_on = std::this_thread::get_id(); }, 10s);
    done.store(true);
  });
  PumpUntil(done);
  worker.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(ran_on, main_id);

  // On the main thread itself the work runs at once.
  bool ran_here = false;
  EXPECT_TRUE(RunOnMainThreadAndWait([&] { ran_here = true; }, 1ms));
  EXPECT_TRUE(ran_here);
}

TEST(WindowsMainLoop, WorkNotTakenUpInTimeNeverRuns) {
  MarkMainThread();
  std::atomic<bool> ran{false};
  bool waited = true;
  // The main thread is busy (not pumping) for the whole wait.
  std::thread worker([&] { waited = RunOnMainThreadAndWait([&] { ran.store(true); }, 100ms); });
  worker.join();
  EXPECT_FALSE(waited);
  // The loop comes back later: the abandoned work is dropped.
  DrainPendingEvents();
  EXPECT_FALSE(ran.load());
}

std::string FileText(const std::wstring& path) {
  std::ifstream in{std::filesystem::path(path)};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void SendToEveryWindow(DWORD pid, UINT message, WPARAM wParam) {
  for (const HWND window : test::WindowsOf(pid)) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, 5000, &answer);
  }
}

struct StopCase {
  const char* way;
  std::function<void(DWORD pid)> request;
  const char* recorded;
};

TEST(WindowsStopRequests, EachEndsTheLoopInOrder) {
  const StopCase cases[] = {
      // taskkill without /F posts WM_CLOSE to the program's top-level windows.
      {"taskkill",
       [](DWORD pid) {
         test::StartedProgram taskkill(L"taskkill.exe /pid " + std::to_wstring(pid));
         ASSERT_TRUE(taskkill.Started());
         EXPECT_EQ(taskkill.WaitForExit(20s), 0u);
       },
       "WM_CLOSE"},
      // The system asks every top-level window, then tells it the session ends.
      {"end of session",
       [](DWORD pid) {
         SendToEveryWindow(pid, WM_QUERYENDSESSION, 0);
         SendToEveryWindow(pid, WM_ENDSESSION, TRUE);
       },
       "WM_ENDSESSION"},
      // Ctrl+C in the console the program shares with this test, which
      // ignores it itself from now on (last: programs it starts later would
      // ignore it too).
      {"Ctrl+C",
       [](DWORD) {
         SetConsoleCtrlHandler(nullptr, TRUE);
         EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
       },
       "CTRL_C_EVENT"},
  };
  // Under CTest this program has no console of its own to share: it makes
  // one (its output stays where it goes).
  if (GetConsoleWindow() == nullptr) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
  }
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.way);
    const std::wstring result = test::TestProgramFolder() + L"stop-probe-" +
                                std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(result.c_str());
    test::StartedProgram probe(L"\"" + test::TestProgramFolder() + L"main_loop_probe.exe\" \"" +
                               result + L"\"");
    ASSERT_TRUE(probe.Started());
    // Asked from its worker, shown by its main loop: the loop runs.
    const std::wstring title = L"Stop probe " + std::to_wstring(probe.Id());
    ASSERT_NE(test::WaitForWindow(probe.Id(), L"#32770", title, 30s), nullptr);

    c.request(probe.Id());
    EXPECT_EQ(probe.WaitForExit(30s), 7u);
    // The box was dismissed as closed (No), none was shown after the stop,
    // and the loop stays ended with its first code.
    EXPECT_EQ(FileText(result), std::string(c.recorded) + "|no|no|7");
    DeleteFileW(result.c_str());
  }
}

}  // namespace
}  // namespace tavrin::platform
