// The diagnostic dialog in the player's form on Windows, under Wine: a
// program that ends with it leaves the dialog helper showing its texts and
// code, with the code on the clipboard and a button that puts it there
// again; without the helper a message box says the same.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/code_dialog/code_dialog_controls.h"
#include "platform/windows/command_line_windows.h"
#include "platform/windows/text_conversion.h"
#include "windows_desktop.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
namespace ids = platform::code_dialog_controls;
using platform::Utf8FromWide;
using platform::WideFromUtf8;

constexpr char kTitle[] = "Link Error - خطأ في الرابط";
constexpr char kEnglish[] =
    "Failed to process the content link.\nIf the problem persists, send the diagnostic code "
    "below to support.";
constexpr char kArabic[] =
    "فشل في معالجة رابط المحتوى.\nإذا استمرت المشكلة، يرجى إرسال الكود التشخيصي أدناه للدعم "
    "الفني.";
constexpr char kCode[] = "RVJSRElBR3x2MXx0cz0xNzAwMDAwMDAwfG1rPXx8cmVhc29uPXRlc3R8RU5E";

// An install folder (its name needs quoting) holding the probe that ends
// with the dialog, and the dialog helper when the test adds it.
class DiagnosticInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"Tavrin install " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((test::TestProgramFolder() + L"diagnostic_dialog_probe.exe").c_str(),
                          Probe().c_str(), FALSE));
  }
  void TearDown() override {
    for (const std::wstring& file : {Probe(), Helper()}) {
      test::WaitFor(
          [&] {
            return DeleteFileW(file.c_str()) != FALSE || GetLastError() == ERROR_FILE_NOT_FOUND;
          },
          10s);
    }
    RemoveDirectoryW(folder_.c_str());
  }

  std::wstring Probe() const { return folder_ + L"\\tavrin.exe"; }
  // The probe, ending with the dialog of a rejected link.
  std::wstring ProbeCommand() const {
    return platform::JoinCommandLine({Probe(), WideFromUtf8(kTitle), WideFromUtf8(kEnglish),
                                      WideFromUtf8(kArabic), WideFromUtf8(kCode)});
  }
  std::wstring Helper() const { return folder_ + L"\\tavrin-dialog.exe"; }
  void AddHelper() {
    ASSERT_TRUE(CopyFileW(WideFromUtf8(TAVRIN_DIALOG_HELPER).c_str(), Helper().c_str(), FALSE));
  }

  std::wstring folder_;
};

std::string ControlText(HWND dialog, int id) {
  return Utf8FromWide(test::TextOf(GetDlgItem(dialog, id)));
}

TEST_F(DiagnosticInstall, HelperDialogOutlivesTheProgramAndCopiesTheCode) {
  AddHelper();
  test::EmptyTheClipboard();
  test::StartedProgram program(ProbeCommand());
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.WaitForExit(30s), 0u);
  EXPECT_EQ(test::ClipboardText(), WideFromUtf8(kCode)) << "copied before the dialog starts";

  // The dialog belongs to the helper of this install, which stays after
  // the program.
  HWND dialog = nullptr;
  DWORD helper_id = 0;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        dialog = nullptr;
        while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", WideFromUtf8(kTitle).c_str()))) {
          GetWindowThreadProcessId(dialog, &helper_id);
          if (test::ProgramPath(helper_id) == Helper()) return true;
        }
        return false;
      },
      30s));
  test::StartedProgram helper(helper_id);
  ASSERT_TRUE(helper.Started());

  EXPECT_EQ(ControlText(dialog, ids::kHeading), kTitle);
  EXPECT_EQ(ControlText(dialog, ids::kEnglishMessage), kEnglish);
  EXPECT_EQ(ControlText(dialog, ids::kArabicMessage), kArabic);
  EXPECT_EQ(ControlText(dialog, ids::kCodeLabel), "Diagnostic Code / كود التشخيص");
  EXPECT_EQ(ControlText(dialog, ids::kCode), kCode);
  EXPECT_EQ(ControlText(dialog, ids::kCopy), "Copy Code");
  EXPECT_EQ(ControlText(dialog, ids::kClose), "Close");
  EXPECT_EQ(ControlText(dialog, ids::kEnglishNote),
            "The code has been copied to your clipboard automatically.\nPlease send this code to "
            "support for assistance.");
  EXPECT_EQ(ControlText(dialog, ids::kArabicNote),
            "تم نسخ الكود تلقائياً. يرجى إرساله للدعم الفني.");
  const HWND arabic = GetDlgItem(dialog, ids::kArabicMessage);
  EXPECT_NE(GetWindowLongW(arabic, GWL_EXSTYLE) & WS_EX_RTLREADING, 0);
  EXPECT_EQ(GetWindowLongW(arabic, GWL_STYLE) & SS_TYPEMASK, SS_RIGHT);

  // The Arabic note on the screen: letters, not the flat-topped boxes of a
  // font that lacks them.
  std::this_thread::sleep_for(500ms);
  RECT area{};
  GetWindowRect(GetDlgItem(dialog, ids::kArabicNote), &area);
  const test::ScreenCapture capture = test::CaptureScreen(area);
  const std::vector<test::TextLine> lines = test::InkLines(capture);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(test::TopRowCoverage(capture, lines[0]), 0.5);

  // Copy Code puts the code back once something else took its place.
  test::EmptyTheClipboard();
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(ids::kCopy, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, ids::kCopy)));
  EXPECT_TRUE(test::WaitFor([] { return test::ClipboardText() == WideFromUtf8(kCode); }, 10s));

  // Close ends the helper.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(ids::kClose, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, ids::kClose)));
  EXPECT_EQ(helper.WaitForExit(10s), 0u);
}

TEST_F(DiagnosticInstall, WithoutTheHelperAMessageBoxSaysTheSame) {
  test::EmptyTheClipboard();
  test::StartedProgram program(ProbeCommand());
  ASSERT_TRUE(program.Started());
  const HWND box = test::WaitForWindow(program.Id(), L"#32770", WideFromUtf8(kTitle), 30s);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(test::ClipboardText(), WideFromUtf8(kCode));
  HWND text = nullptr;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (test::TextOf(child).find(WideFromUtf8(kCode)) != std::wstring::npos) text = child;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Utf8FromWide(test::TextOf(text)),
            std::string(kEnglish) + "\n\n" + kArabic + "\n\nDiagnostic Code:\n" + kCode);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(program.WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace tavrin
