/*
 * Tests MissingEngineParts, which turns an EngineCheckInput of paths, helper names and versions
 * into one message per part it finds missing or too old. Each test gets a fresh temporary install
 * made by SetUp: two executable helpers in an engine folder and two library files. Complete()
 * points an input at that layout, with both version fields at 2.50.6. Every case rebuilds the
 * layout, damages the disk or the input in one way, and expects exactly one matching message. A
 * final test checks the input built for this running program.
 */
#include "platform/linux/engine_check_linux.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;

class EngineCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps parallel runs from using the same folder.
    root_ = fs::temp_directory_path() / ("tavrin-engine-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "engine");
    for (const char* program : {"WebKitWebProcess", "WebKitNetworkProcess"}) {
      File("engine/" + std::string(program), 0755);
    }
    File("libtavrin-web-extension.so", 0644);
    File("libtavrin-tls-pins.so", 0644);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes one byte, then sets the octal permission bits, so helpers get 0755 (executable) and
  // libraries 0644.
  void File(const std::string& name, unsigned mode) {
    std::ofstream(root_ / name) << "x";
    fs::permissions(root_ / name, static_cast<fs::perms>(mode));
  }
  // Both version fields are 2.50.6, so the complete layout sits exactly at the version the cases
  // step below.
  EngineCheckInput Complete() const {
    return {(root_ / "libtavrin-web-extension.so").string(),
            (root_ / "engine").string(),
            {"WebKitWebProcess", "WebKitNetworkProcess"},
            {2, 50, 6},
            {2, 50, 6},
            (root_ / "libtavrin-tls-pins.so").string()};
  }

  fs::path root_;
};

TEST_F(EngineCheck, EachMissingPartIsNamed) {
  EXPECT_THAT(MissingEngineParts(Complete()), ::testing::IsEmpty());
  const struct {
    const char* what;
    std::function<void(EngineCheckInput&)> change;
    const char* reported;
  } cases[] = {
      {"helper removed", [&](auto&) { fs::remove(root_ / "engine/WebKitNetworkProcess"); },
       "web engine helper .*/engine/WebKitNetworkProcess missing"},
      {"helper is a folder",
       [&](auto&) {
         // Removing the file and making a folder of the same name shows that a path which exists
         // but is not a file still counts as missing.
         fs::remove(root_ / "engine/WebKitWebProcess");
         fs::create_directory(root_ / "engine/WebKitWebProcess");
       },
       "web engine helper .*/engine/WebKitWebProcess missing"},
      {"helper not executable",
       [&](auto&) { fs::permissions(root_ / "engine/WebKitWebProcess", fs::perms(0644)); },
       "web engine helper .*/engine/WebKitWebProcess missing"},
      {"no helper folder", [](auto& in) { in.engineHelperFolder.clear(); },
       "web engine helper programs not found"},
      {"extension removed", [&](auto&) { fs::remove(root_ / "libtavrin-web-extension.so"); },
       "web-process extension .*/libtavrin-web-extension.so missing"},
      {"extension is a folder",
       [&](auto&) {
         fs::remove(root_ / "libtavrin-web-extension.so");
         fs::create_directory(root_ / "libtavrin-web-extension.so");
       },
       "web-process extension .*/libtavrin-web-extension.so missing"},
      {"no install root", [](auto& in) { in.webExtensionFile.clear(); },
       "web-process extension libtavrin-web-extension.so missing"},
      {"TLS module removed", [&](auto&) { fs::remove(root_ / "libtavrin-tls-pins.so"); },
       "TLS module .*/libtavrin-tls-pins.so missing"},
      {"no install root for the TLS module", [](auto& in) { in.tlsModuleFile.clear(); },
       "TLS module libtavrin-tls-pins.so missing"},
      {"older engine",
       [](auto& in) {
         in.runningVersion = {2, 50, 5};
       },
       "web engine 2.50.5 is older than 2.50.6"},
      {"older minor",
       [](auto& in) {
         // The patch number 9 is higher than 6, yet the older minor version decides.
         in.runningVersion = {2, 48, 9};
       },
       "web engine 2.48.9 is older than 2.50.6"},
  };
  for (const auto& c : cases) {
    // Rebuilding the layout keeps one case's damage out of the next case.
    TearDown();
    SetUp();
    EngineCheckInput input = Complete();
    c.change(input);
    // ElementsAre with one matcher requires exactly one message. MatchesRegex must match the whole
    // message, so ".*" absorbs the temporary root.
    EXPECT_THAT(MissingEngineParts(input),
                ::testing::ElementsAre(::testing::MatchesRegex(c.reported)))
        << c.what;
  }
  EngineCheckInput newer = Complete();
  // 3.0.0 passes even though its minor and patch numbers are below 50 and 6, because the major
  // number comes first.
  newer.runningVersion = {3, 0, 0};
  EXPECT_THAT(MissingEngineParts(newer), ::testing::IsEmpty());
}

TEST(EngineCheckOfThisMachine, TheEngineThisProgramLoadedIsComplete) {
  // The test program sits in no install layout, so only the engine's parts
  // are found; they must be, or the installed player could not find them.
  EngineCheckInput input = EngineCheckInputOfThisProgram();
  // The helper folder is found from the engine library this program loaded, so it ends in the
  // engine's own folder name.
  EXPECT_THAT(input.engineHelperFolder, ::testing::EndsWith("/webkit2gtk-4.1"));
  EXPECT_EQ(input.webExtensionFile, "");
  // The program's own executable fills the two file paths that the test layout lacks, since it
  // always exists while the program runs.
  input.webExtensionFile = "/proc/self/exe";
  input.tlsModuleFile = "/proc/self/exe";
  EXPECT_THAT(MissingEngineParts(input), ::testing::IsEmpty());
}

}  // namespace
}  // namespace tavrin::platform
