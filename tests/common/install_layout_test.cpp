#include "common/install_layout.h"

#include <gtest/gtest.h>

namespace tavrin::layout {
namespace {

TEST(InstallLayout, RootOfAProgramFolder) {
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

TEST(InstallLayout, PathsUnderTheRoot) {
  EXPECT_EQ(Under("/usr", kWebExtensionFolder), "/usr/lib/tavrin/web-extensions");
  EXPECT_EQ(Under("/", kLanguageFolder), "/share/tavrin/lang");
  EXPECT_EQ(Under("", kSplashFile), "");
  EXPECT_EQ(IconFile("/usr", 48), "/usr/share/icons/hicolor/48x48/apps/tavrin.png");
}

}  // namespace
}  // namespace tavrin::layout
