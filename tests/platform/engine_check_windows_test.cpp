// Which WebView2 runtime serves the program, and which Windows counts as
// supported. The runtime folders are real folders; the loader's version query
// is the test's, since no runtime can be installed under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/windows/webview2_runtime.h"
#include "platform/windows/windows_generation.h"

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;

// Windows 10 and 11 share version 10.0 and differ only at build 22000. Versions 6.2 and 6.3 both
// count as 8, 6.1 is 7, and anything older, including 0.0.0, gives -1.
TEST(WindowsGeneration, FromTheTrueVersion) {
  struct Case {
    unsigned major, minor, build;
    int generation;
  };
  for (const Case& c :
       {Case{10, 0, 22000, 11}, Case{10, 0, 21999, 10}, Case{10, 0, 19045, 10}, Case{6, 3, 9600, 8},
        Case{6, 2, 9200, 8}, Case{6, 1, 7601, 7}, Case{5, 1, 2600, -1}, Case{0, 0, 0, -1}}) {
    EXPECT_EQ(WindowsGenerationOf(c.major, c.minor, c.build), c.generation)
        << c.major << "." << c.minor << "." << c.build;
  }
  // Wine reports a Windows 10 by default.
  EXPECT_GE(GetWindowsGeneration(), 10);
}

// What the loader answers, per browser folder ("" is the installed runtime);
// a folder missing from the map fails the query. Records what was asked.
std::map<std::wstring, std::wstring> g_answers;
// The folders passed to AnswerQuery, in the order they were asked.
std::vector<std::wstring> g_asked;

// A folder with no entry in g_answers gives nullopt, which stands for a failed query. The folder
// is recorded before the answer is looked up.
std::optional<std::wstring> AnswerQuery(const std::wstring& folder) {
  g_asked.push_back(folder);
  auto found = g_answers.find(folder);
  if (found == g_answers.end()) return std::nullopt;
  return found->second;
}

class RuntimeLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent tests apart, and remove_all first clears
    // anything a crashed run left behind.
    root_ = fs::temp_directory_path() /
            ("runtime-lookup-" + std::to_string(GetCurrentProcessId()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    g_answers.clear();
    g_asked.clear();
  }
  void TearDown() override { fs::remove_all(root_); }

  std::wstring Fixed() const { return root_.wstring() + L"\\WebView2Runtime"; }
  void MakeMarker(bool asFolder) {
    const fs::path marker = fs::path(Fixed()) / "msedgewebview2.exe";
    // With asFolder, the marker's own path becomes a directory; otherwise only its parent is made,
    // and a small file is written in its place.
    fs::create_directories(asFolder ? marker : marker.parent_path());
    if (!asFolder) std::ofstream(marker) << "MZ";
  }
  // FindRuntime takes the root to search and the query function, so lookups here never reach a
  // real loader.
  RuntimeLookup Find() { return FindRuntime(root_.wstring(), AnswerQuery); }

  fs::path root_;
};

TEST_F(RuntimeLookupTest, TheFixedRuntimeWinsAndTheInstalledOneIsNotAsked) {
  MakeMarker(false);
  g_answers[Fixed()] = L"120.0.2210.91";
  g_answers[L""] = L"131.0.2903.40";
  const RuntimeLookup found = Find();
  EXPECT_TRUE(found.fixed);
  EXPECT_EQ(found.version, L"120.0.2210.91");
  // Only the fixed folder was asked; once it answers, the installed runtime is never queried.
  EXPECT_EQ(g_asked, std::vector<std::wstring>{Fixed()});
}

TEST_F(RuntimeLookupTest, AnUnusableFixedRuntimeLeavesTheInstalledOne) {
  struct Case {
    const char* name;
    bool marker, markerIsFolder;
    std::optional<std::wstring> fixedAnswer;
  };
  for (const Case& c :
       {Case{"no marker", false, false, L"120.0"}, Case{"marker is a folder", true, true, L"120.0"},
        Case{"query fails", true, false, std::nullopt}, Case{"empty version", true, false, L""}}) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty root and empty answer maps.
    TearDown();
    SetUp();
    if (c.marker) MakeMarker(c.markerIsFolder);
    // The fixed folder exists in every case, so only the marker and its answer decide whether it
    // is used.
    if (!c.marker || c.markerIsFolder) fs::create_directories(Fixed());
    if (c.fixedAnswer) g_answers[Fixed()] = *c.fixedAnswer;
    g_answers[L""] = L"131.0.2903.40";
    const RuntimeLookup found = Find();
    EXPECT_FALSE(found.fixed);
    EXPECT_EQ(found.version, L"131.0.2903.40");
    // The last query made is for the installed runtime, the "" entry.
    EXPECT_EQ(g_asked.back(), L"");
  }
}

TEST_F(RuntimeLookupTest, AnInstalledRuntimeWithoutAVersionIsMissing) {
  // An empty version string and a failed query both leave the version empty.
  g_answers[L""] = L"";
  EXPECT_TRUE(Find().version.empty());
  g_answers.clear();
  EXPECT_TRUE(Find().version.empty());
}

TEST(WebView2Loader, WithoutTheLoaderBesideTheProgramTheRuntimeIsMissing) {
  // The test program's folder has no WebView2Loader.dll.
  ASSERT_TRUE(LoaderProblem().has_value());
  EXPECT_NE(LoaderProblem()->find("WebView2Loader.dll"), std::string::npos);
  // The real query returns nothing here, because it cannot load WebView2Loader.dll.
  EXPECT_FALSE(QueryRuntimeVersion(L"").has_value());
}

}  // namespace
}  // namespace tavrin::platform
