// Starting programs on Windows: a detached child gets its arguments back
// exactly, keeps none of this process's handles and has no console; names
// are found in PATH only; documents open with the handler registered for
// them.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process_launch.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"
#include "windows_desktop.h"

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;

// A folder whose name needs quoting, holding a copy of the probe.
class LaunchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ =
        std::wstring(temp) + L"Tavrin launch \u2713 " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    probe_ = folder_ + L"\\launch probe.exe";
    ASSERT_TRUE(CopyFileW((test::TestProgramFolder() + L"launch_probe.exe").c_str(), probe_.c_str(),
                          FALSE));
    release_name_ = L"Local\\TavrinLaunchRelease" + std::to_wstring(GetCurrentProcessId());
    release_.reset(CreateEventW(nullptr, TRUE, FALSE, release_name_.c_str()));
    ASSERT_TRUE(release_);
  }

  void TearDown() override {
    // The probes go, then their folder.
    SetEvent(release_.get());
    test::WaitFor([&] { return DeleteFileW(probe_.c_str()) != FALSE; }, 10s);
    DeleteFileW(Result().c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  std::wstring Result() const { return folder_ + L"\\result.txt"; }

  // What the probe reported: its console line, then its arguments.
  std::optional<std::pair<std::string, std::vector<std::string>>> WaitForReport() {
    if (!test::WaitFor(
            [&] { return GetFileAttributesW(Result().c_str()) != INVALID_FILE_ATTRIBUTES; }, 20s)) {
      return std::nullopt;
    }
    std::ifstream in(std::filesystem::path(Result()), std::ios::binary);
    std::string console;
    std::getline(in, console);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    DeleteFileW(Result().c_str());
    return std::make_pair(console, args);
  }

  std::wstring folder_;
  std::wstring probe_;
  std::wstring release_name_;
  UniqueKernelHandle release_;
};

TEST_F(LaunchFolder, DetachedChildGetsItsArgumentsAsGiven) {
  const std::vector<std::string> args = {
      "plain",
      "two words",
      "",
      "say \"hi\"",
      "\"",
      "trailing backslash\\",
      "C:\\Program Files\\Tavrin\\",
      "\\\\server\\share",
      "back\\\\slashes \\\\\"quoted\\\\\"",
      "a\\\\\\\"b",
      "tab\there",
      "new\nline",
      "عربي \u2713",
  };
  // Inheritable here: the child must not get it all the same.
  const std::wstring inheritable_name =
      L"Local\\TavrinLaunchInheritable" + std::to_wstring(GetCurrentProcessId());
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueKernelHandle inheritable(CreateEventW(&inherit, TRUE, FALSE, inheritable_name.c_str()));
  ASSERT_TRUE(inheritable);

  std::vector<std::string> argv = {Utf8FromWide(probe_), Utf8FromWide(Result()),
                                   Utf8FromWide(release_name_)};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_TRUE(LaunchDetached(argv));
  const auto report = WaitForReport();
  ASSERT_TRUE(report.has_value()) << "the child did not start";
  EXPECT_EQ(report->second, args);
  EXPECT_EQ(report->first, "console:no");
  // While the child still runs, the event lives on only if it holds it.
  inheritable.reset();
  EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, inheritable_name.c_str()), nullptr);
}

TEST_F(LaunchFolder, NamesAreFoundInPathOnly) {
  const std::string cmd = FindProgram("cmd");
  ASSERT_GE(cmd.size(), 8u);
  EXPECT_EQ(CompareStringOrdinal(WideFromUtf8(cmd.substr(cmd.size() - 8)).c_str(), -1, L"\\cmd.exe",
                                 -1, TRUE),
            CSTR_EQUAL)
      << cmd;
  EXPECT_EQ(FindProgram("cmd.exe"), cmd);
  EXPECT_EQ(FindProgram("no-such-program-tavrin"), "");

  // In the current folder but not in PATH: not found.
  wchar_t old_folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, old_folder);
  ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  EXPECT_EQ(FindProgram("launch probe"), "");
  EXPECT_FALSE(LaunchDetached({"launch probe", Utf8FromWide(Result()), "x"}));
  SetCurrentDirectoryW(old_folder);

  // In PATH: found, and started by its name.
  std::wstring old_path(32767, L'\0');
  old_path.resize(GetEnvironmentVariableW(L"PATH", old_path.data(), 32767));
  ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", (folder_ + L";" + old_path).c_str()));
  EXPECT_EQ(FindProgram("launch probe"), Utf8FromWide(probe_));
  const bool launched = LaunchDetached(
      {"launch probe", Utf8FromWide(Result()), Utf8FromWide(release_name_), "by name"});
  SetEnvironmentVariableW(L"PATH", old_path.c_str());
  ASSERT_TRUE(launched);
  const auto report = WaitForReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->second, std::vector<std::string>{"by name"});
}

TEST_F(LaunchFolder, DocumentsOpenWithTheirHandler) {
  // Through the merged view of the classes: Wine's shell reads the
  // machine's classes, not the user's.
  const std::wstring command =
      L"\"" + probe_ + L"\" \"" + Result() + L"\" " + release_name_ + L" \"%1\"";
  const std::pair<std::wstring, std::wstring> values[] = {
      {L".tavrintest", L"TavrinTest.Document"},
      {L"TavrinTest.Document\\shell\\open\\command", command},
  };
  for (const auto& [key, value] : values) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  const std::wstring document = folder_ + L"\\lesson notes.tavrintest";
  std::ofstream(std::filesystem::path(document)) << "notes";

  EXPECT_TRUE(OpenWithDefaultHandler(Utf8FromWide(document)));
  const auto report = WaitForReport();
  EXPECT_FALSE(OpenWithDefaultHandler(Utf8FromWide(folder_ + L"\\missing.tavrintest")));

  RegDeleteTreeW(HKEY_CLASSES_ROOT, L".tavrintest");
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"TavrinTest.Document");
  SetEvent(release_.get());
  DeleteFileW(document.c_str());
  ASSERT_TRUE(report.has_value()) << "the handler did not start";
  ASSERT_EQ(report->second.size(), 1u);
  EXPECT_EQ(
      CompareStringOrdinal(WideFromUtf8(report->second[0]).c_str(), -1, document.c_str(), -1, TRUE),
      CSTR_EQUAL)
      << report->second[0];
}

}  // namespace
}  // namespace tavrin::platform
