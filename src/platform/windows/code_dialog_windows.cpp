/*
 * Starts the dialog helper from the install folder as a detached process, its path first and the
 * dialog's texts after, in the order CodeDialogArguments gives.
 */
#include <string>
#include <vector>

#include "platform/code_dialog.h"
#include "platform/module_path.h"
#include "platform/process_launch.h"
#include "platform/windows/code_dialog_arguments.h"

namespace tavrin::platform {

namespace {
// src/platform/windows/code_dialog/main.cpp, beside the program.
constexpr char kHelperName[] = "tavrin-dialog.exe";
}  // namespace

bool LaunchCodeDialog(const CodeDialog& dialog) {
  const std::string root = InstallRoot();
  // Without an install folder there is no path to the helper, so nothing is launched.
  if (root.empty()) return false;
  std::vector<std::string> argv = CodeDialogArguments(dialog);
  argv.insert(argv.begin(), root + "\\" + kHelperName);
  return LaunchDetached(argv);
}

}  // namespace tavrin::platform
