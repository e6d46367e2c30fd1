/*
 * Shows an HTML dialog by starting the tavrin-dialog program detached, with the title, width,
 * height, clipboard text and page as its arguments in that order; returns false when the program's
 * path is empty.
 */
#include <string>

#include "platform/html_dialog.h"
#include "platform/install_parts.h"
#include "platform/module_path.h"
#include "platform/process_launch.h"

namespace tavrin::platform {

namespace {
// src/platform/linux/html_dialog/main.cpp
constexpr char kHelperName[] = "tavrin-dialog";
}  // namespace

bool LaunchHtmlDialog(const HtmlDialog& dialog) {
  const std::string helper = HelperProgramPath(InstallRoot(), kHelperName);
  if (helper.empty()) return false;
  return LaunchDetached({helper, dialog.title, std::to_string(dialog.width),
                         std::to_string(dialog.height), dialog.clipboardText, dialog.page});
}

}  // namespace tavrin::platform
