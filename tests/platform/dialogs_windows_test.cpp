// Message boxes, shown for real on the test's display under Wine: their
// texts read back from the box, the Arabic letters seen on the screen, the
// answers, and the boxes other threads ask for.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/main_loop.h"
#include "platform/windows/text_conversion.h"
#include "windows_desktop.h"

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;

constexpr char kAlreadyRunning[] = "The application is already running.\n\nالبرنامج يعمل بالفعل.";

class WindowsMessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkMainThread();
    ASSERT_TRUE(OpenGraphicalSession());
  }

  // Shows `options` on this (the main) thread while `watch` gets the box on
  // another; the box's answer.
  static MessageAnswer ShowWatched(const MessageBoxOptions& options,
                                   const std::function<void(HWND box)>& watch) {
    std::thread watcher([&] {
      const HWND box =
          test::WaitForWindow(GetCurrentProcessId(), L"#32770", WideFromUtf8(options.title), 20s);
      EXPECT_NE(box, nullptr) << "no box " << options.title;
      if (box != nullptr) watch(box);
    });
    const MessageAnswer answer = ShowMessageBox(options);
    watcher.join();
    return answer;
  }

  // The box's static text control: the one with the text (the other holds
  // the icon).
  static HWND TextControl(HWND box) {
    HWND found = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr && found == nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[16] = {};
      GetClassNameW(child, name, static_cast<int>(std::size(name)));
      if (std::wstring_view(name) == L"Static" && !test::TextOf(child).empty()) found = child;
    }
    return found;
  }

  static void Press(HWND box, int button) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  }
};

TEST_F(WindowsMessageBoxes, AlreadyRunningBoxShowsBothLanguages) {
  MessageBoxOptions options;
  options.title = "Tavrin";
  options.text = kAlreadyRunning;
  const MessageAnswer answer = ShowWatched(options, [](HWND box) {
    const HWND text = TextControl(box);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Utf8FromWide(test::TextOf(text)), kAlreadyRunning);
    // Painted by now: give the display a moment to show it.
    std::this_thread::sleep_for(500ms);
    RECT area{};
    GetWindowRect(text, &area);
    const test::ScreenCapture capture = test::CaptureScreen(area);
    const std::vector<test::TextLine> lines = test::InkLines(capture);
    ASSERT_EQ(lines.size(), 2u) << "one English and one Arabic line of ink";
    // Letters, not the flat-topped boxes of a font that lacks them.
    EXPECT_LT(test::TopRowCoverage(capture, lines.back()), 0.5);
    Press(box, IDOK);
  });
  EXPECT_EQ(answer, MessageAnswer::kOk);
}

TEST_F(WindowsMessageBoxes, Answers) {
  struct Case {
    MessageButtons buttons;
    int pressed;  // 0: dismissed, as when the program ends
    MessageAnswer expected;
  };
  const Case cases[] = {
      {MessageButtons::kYesNo, IDYES, MessageAnswer::kYes},
      {MessageButtons::kYesNo, IDNO, MessageAnswer::kNo},
      {MessageButtons::kYesNo, 0, MessageAnswer::kNo},
      {MessageButtons::kOkCancel, IDCANCEL, MessageAnswer::kCancel},
      {MessageButtons::kOkCancel, 0, MessageAnswer::kCancel},
      {MessageButtons::kOk, 0, MessageAnswer::kOk},
  };
  int round = 0;
  for (const Case& c : cases) {
    MessageBoxOptions options;
    options.icon = MessageIcon::kQuestion;
    options.buttons = c.buttons;
    options.title = "Answer " + std::to_string(++round);
    options.text = "Question?";
    const MessageAnswer answer = ShowWatched(options, [&](HWND box) {
      if (c.pressed != 0) {
        Press(box, c.pressed);
      } else {
        // The main thread is in the box's own loop: the work queued for it
        // runs there.
        EXPECT_TRUE(RunOnMainThreadAndWait([] { DismissDialogs(); }, 10s));
      }
    });
    EXPECT_EQ(answer, c.expected) << options.title;
  }
}

TEST_F(WindowsMessageBoxes, BoxesOfOtherThreadsShowOnTheMainThread) {
  const DWORD main_thread = GetCurrentThreadId();
  std::atomic<bool> done{false};
  MessageAnswer answer = MessageAnswer::kNone;
  std::thread asker([&] {
    MessageBoxOptions options;
    options.buttons = MessageButtons::kYesNo;
    options.title = "From a worker";
    options.text = "Shown by the main thread?";
    answer = ShowMessageBox(options);
    done.store(true);
  });
  std::thread watcher([&] {
    const HWND box = test::WaitForWindow(GetCurrentProcessId(), L"#32770", L"From a worker", 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(box, nullptr), main_thread);
    Press(box, IDYES);
  });
  while (!done.load()) {
    DrainPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  asker.join();
  watcher.join();
  EXPECT_EQ(answer, MessageAnswer::kYes);
}

}  // namespace
}  // namespace tavrin::platform
