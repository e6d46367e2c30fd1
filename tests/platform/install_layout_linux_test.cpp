/*
 * Checks how InstallRootOf finds the install root from the folder a program runs in, and how
 * IconFile and HelperProgramPath build paths under that root. A folder counts only when it ends in
 * exactly bin or lib/tavrin, with a trailing slash allowed. Any other folder, including a relative
 * or empty one, gives an empty root, and an empty root gives empty paths.
 */
#include "platform/linux/install_layout_linux.h"

#include <gtest/gtest.h>

#include "platform/install_parts.h"

namespace tavrin::platform::install_layout {
namespace {

TEST(InstallLayoutLinux, RootOfAProgramFolder) {
  const struct {
    const char* folder;
    const char* root;
  } cases[] = {
      {"/usr/bin", "/usr"},
      {"/usr/lib/tavrin", "/usr"},
      {"/home/a/مجلد فيه فراغ/tavrin/bin/", "/home/a/مجلد فيه فراغ/tavrin"},
      {"/opt/x/lib/tavrin", "/opt/x"},
      {"/bin", "/"},
      // Not an install layout: nothing is looked for around it.
      {"/opt/tavrin", ""},
      {"/opt/cabin", ""},
      {"/opt/lib/tavrin2", ""},
      {"/opt/xlib/tavrin", ""},
      {"bin", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallRootOf(c.folder), c.root) << c.folder;
}

TEST(InstallLayoutLinux, PartsUnderTheRoot) {
  // The 48 becomes the 48x48 folder of the hicolor theme.
  EXPECT_EQ(IconFile("/usr", 48), "/usr/share/icons/hicolor/48x48/apps/tavrin.png");
  EXPECT_EQ(IconFile("", 48), "");
  EXPECT_EQ(platform::HelperProgramPath("/opt/x", "tavrin-updater"),
            "/opt/x/lib/tavrin/tavrin-updater");
  EXPECT_EQ(platform::HelperProgramPath("", "tavrin-updater"), "");
}

}  // namespace
}  // namespace tavrin::platform::install_layout
