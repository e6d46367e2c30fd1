/*
 * Under joins an install root with a fixed relative path, keeping a single slash between them; an
 * empty root gives an empty path.
 */
#include "common/install_layout.h"

#include <gtest/gtest.h>

namespace tavrin::layout {
namespace {

TEST(InstallLayout, PathsUnderTheRoot) {
  EXPECT_EQ(Under("/usr", kLanguageFolder), "/usr/share/tavrin/lang");
  EXPECT_EQ(Under("/opt/x/", kSplashFile), "/opt/x/share/tavrin/splash.png");
  EXPECT_EQ(Under("/", kLanguageFolder), "/share/tavrin/lang");
  EXPECT_EQ(Under("", kSplashFile), "");
}

}  // namespace
}  // namespace tavrin::layout
