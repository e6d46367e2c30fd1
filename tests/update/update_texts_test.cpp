/*
 * Tests LoadUpdateTexts, which starts from DefaultUpdateTexts and lays en.json and ar.json from
 * each given folder over it, the later folder winning key by key. Missing, malformed, non-regular
 * or oversized files are skipped like absent ones, while a non-string value stops all loading that
 * follows. Each test writes its files into a fixture's fresh temporary folders before calling the
 * loader. Other tests check the shipped language files against the defaults, lookup through Find,
 * and the module path helpers.
 */
#include "update/update_texts.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/module_path.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class UpdateTextsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps concurrent runs from sharing or removing each other's folders.
    root_ = fs::temp_directory_path() / ("tavrin-texts-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "one");
    fs::create_directories(root_ / "two");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Folder name as the loader expects it: ending in '/'.
  std::string Folder(const char* name) const { return (root_ / name).string() + "/"; }
  // Overwrites the file; binary mode keeps the text byte for byte.
  void Write(const char* folder, const char* file, const std::string& text) const {
    std::ofstream(root_ / folder / file, std::ios::binary) << text;
  }

  fs::path root_;
};

// Both a missing folder and an empty folder path give the defaults, not an error.
TEST_F(UpdateTextsFiles, NoFilesGiveTheDefaults) {
  EXPECT_EQ(LoadUpdateTexts(Folder("one"), Folder("two")), DefaultUpdateTexts());
  EXPECT_EQ(LoadUpdateTexts(Folder("missing"), ""), DefaultUpdateTexts());
}

// unknown_key is ignored, and an empty string still replaces the Arabic default, so only absence
// keeps a default.
TEST_F(UpdateTextsFiles, FileOverridesOnlyItsLanguageAndKeys) {
  Write("one", "en.json", R"({"update_failed_message": "Broken", "unknown_key": "x"})");
  Write("one", "ar.json", R"({"update_required_title": ""})");  // empty text is a text
  UpdateTexts expected = DefaultUpdateTexts();
  expected.updateFailedMessage.english = "Broken";
  expected.updateRequiredTitle.arabic = "";
  EXPECT_EQ(LoadUpdateTexts(Folder("one"), Folder("two")), expected);
}

// Folder two is read after folder one, so its title wins while R1, found only in the first, stays.
// Reading one twice applies the same values again, giving the same result as once.
TEST_F(UpdateTextsFiles, SecondFolderWinsAndSameFolderTwiceIsHarmless) {
  Write("one", "en.json", R"({"update_available_title": "First", "update_retrying_status": "R1"})");
  Write("two", "en.json", R"({"update_available_title": "Second"})");
  UpdateTexts expected = DefaultUpdateTexts();
  expected.updateAvailableTitle.english = "Second";
  expected.updateRetryingStatus.english = "R1";
  EXPECT_EQ(LoadUpdateTexts(Folder("one"), Folder("two")), expected);

  UpdateTexts once = DefaultUpdateTexts();
  once.updateAvailableTitle.english = "First";
  once.updateRetryingStatus.english = "R1";
  EXPECT_EQ(LoadUpdateTexts(Folder("one"), Folder("one")), once);
}

// A file that fails to parse or is not an object is dropped as a whole, and the folders after it
// are still read.
TEST_F(UpdateTextsFiles, MalformedFilesAreSkipped) {
  Write("one", "ar.json", "{\"update_required_title\": ");       // cut short
  Write("one", "en.json", R"(["update_required_title", "x"])");  // not an object
  Write("two", "en.json", R"({"update_required_title": "Later file still read"})");
  UpdateTexts expected = DefaultUpdateTexts();
  expected.updateRequiredTitle.english = "Later file still read";
  EXPECT_EQ(LoadUpdateTexts(Folder("one"), Folder("two")), expected);
}

TEST_F(UpdateTextsFiles, OnlyRegularFilesOfAFewTextsAreRead) {
  // A pipe would block the read for ever, a device would never end it, and a
  // file of megabytes is no language file: each is skipped like a missing one.
#ifndef _WIN32
  ASSERT_EQ(mkfifo((root_ / "one" / "ar.json").c_str(), 0600), 0);
  // The link leads to a device that is not a regular file, so the loader must skip it without
  // reading.
  fs::create_symlink("/dev/zero", root_ / "one" / "en.json");
#else
  // Neither exists here: folders in the files' places stand for them.
  fs::create_directories(root_ / "one" / "ar.json");
  fs::create_directories(root_ / "one" / "en.json");
#endif
  // std::size_t{2} << 20 is 2,097,152 x's, a file of over two megabytes that is valid JSON, so
  // only its size can cause it to be skipped.
  Write("two", "ar.json",
        R"({"update_required_title": ")" + std::string(std::size_t{2} << 20, 'x') + "\"}");
  Write("two", "en.json", R"({"update_required_title": "Still read"})");
  UpdateTexts expected = DefaultUpdateTexts();
  expected.updateRequiredTitle.english = "Still read";
  EXPECT_EQ(LoadUpdateTexts(Folder("one"), Folder("two")), expected);
}

TEST_F(UpdateTextsFiles, NonStringValueStopsAllFurtherLoading) {
  // Keys are applied in table order, whatever their order in the file: the
  // number stops before update_failed_message although the file lists it first.
  Write("one", "ar.json", R"({"update_in_progress_title": "AR"})");
  Write("one", "en.json", R"({"update_failed_message": "late", "update_required_title": "EN",
                             "update_available_title": 5, "update_in_progress_title": "late"})");
  Write("two", "ar.json", R"({"update_required_title": "never"})");
  // Traced in table order: one/ar.json gives AR, en.json applies EN, then stops at the number 5,
  // so both "late" values and all of folder two stay unapplied.
  UpdateTexts expected = DefaultUpdateTexts();
  expected.updateInProgressTitle.arabic = "AR";
  expected.updateRequiredTitle.english = "EN";
  EXPECT_EQ(LoadUpdateTexts(Folder("one"), Folder("two")), expected);
}

// Called with no arguments, LoadUpdateTexts looks in resources/lang under the current directory
// among its folders.
TEST_F(UpdateTextsFiles, DefaultCandidatesIncludeTheCurrentDirectory) {
  fs::create_directories(root_ / "resources" / "lang");
  std::ofstream(root_ / "resources" / "lang" / "en.json")
      << R"({"update_in_progress_title": "cwd"})";
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  const UpdateTexts texts = LoadUpdateTexts();
  // The directory is restored before checking, so a failure does not leave the process inside
  // root_, which TearDown removes.
  fs::current_path(previous);
  EXPECT_EQ(texts.updateInProgressTitle.english, "cwd");
}

TEST(UpdateTexts, ShippedFilesHoldTheDefaults) {
  EXPECT_EQ(LoadUpdateTexts(TAVRIN_SHIPPED_LANG_DIR, ""), DefaultUpdateTexts());
  // Every key is present, so the equality above does not come from defaults
  // left in place.
  for (const char* file : {"en.json", "ar.json"}) {
    std::ifstream in(std::string(TAVRIN_SHIPPED_LANG_DIR) + file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Quoting the key keeps it from matching as part of a longer key.
    for (std::string_view key : UpdateTextKeys()) {
      EXPECT_NE(text.find("\"" + std::string(key) + "\""), std::string::npos) << file << " " << key;
    }
  }
}

// Every key in UpdateTextKeys resolves to a non-empty text in both languages, Find returns a
// pointer to the member itself, and its match is case-sensitive.
TEST(UpdateTexts, FindByKey) {
  UpdateTexts texts = DefaultUpdateTexts();
  for (std::string_view key : UpdateTextKeys()) {
    const UpdateText* text = texts.Find(key);
    ASSERT_NE(text, nullptr) << key;
    EXPECT_FALSE(text->english.empty());
    EXPECT_FALSE(text->arabic.empty());
  }
  EXPECT_EQ(texts.Find("update_required_title"), &texts.updateRequiredTitle);
  EXPECT_EQ(texts.Find("update_failed_message"), &texts.updateFailedMessage);
  EXPECT_EQ(texts.Find("Update_Required_Title"), nullptr);
  EXPECT_EQ(DefaultUpdateTexts().updateRequiredTitle.english, "Update Required");
}

// The folder is the text before the last '/' or '\\', whichever comes later: "/a\\b/c" cuts at '/'
// to give "/a\\b", "/tavrin" gives "", and a path without either separator is returned whole.
TEST(ModulePath, FolderOfThePath) {
  EXPECT_EQ(platform::ModuleFolder("/opt/tavrin/tavrin"), "/opt/tavrin");
  EXPECT_EQ(platform::ModuleFolder("C:\\Apps\\Tavrin\\Tavrin.exe"), "C:\\Apps\\Tavrin");
  EXPECT_EQ(platform::ModuleFolder("/a\\b/c"), "/a\\b");
  EXPECT_EQ(platform::ModuleFolder("/tavrin"), "");
  EXPECT_EQ(platform::ModuleFolder("tavrin"), "tavrin");  // no separator: the whole path
#ifdef _WIN32
  const std::string program = "\\update_tests.exe";
#else
  const std::string program = "/update_tests";
#endif
  // The running test program's own path ends in its name after the platform's separator.
  EXPECT_TRUE(platform::GetModulePath().ends_with(program)) << platform::GetModulePath();
  // The program's own path is absolute and names a file that is there.
  EXPECT_TRUE(fs::is_regular_file(platform::GetModulePath()));
}

}  // namespace
}  // namespace tavrin
