#include <filesystem>
#include <string>
#include <vector>

#include "app/log_line.h"
#include "app/updater_launch.h"
#include "common/utf8_path.h"
#include "platform/folder_swap.h"
#include "platform/install_parts.h"
#include "platform/module_path.h"
#include "platform/process_launch.h"
#include "platform/process_watch.h"
#include "update/download_url.h"
#include "update/update_texts.h"
#include "update/updater_request.h"

namespace tavrin {

namespace {
constexpr char kUpdaterName[] = "tavrin-updater";
}  // namespace

// The player's folder is the install: tavrin-updater.exe beside the program
// replaces the program once the player has exited.
bool LaunchUpdaterScript(const std::string& downloadUrl, const std::string& appName) {
  if (!IsSafeDownloadUrl(downloadUrl)) return false;
  const std::string executable = platform::GetModulePath();
  if (executable.empty()) return false;
  const std::string folder = platform::ModuleFolder(executable);
  // A folder this user cannot change (installed for every user) is updated
  // by whoever installed it, never by us.
  if (!platform::CanReplaceFolder(folder)) {
    LogLine("Update: " + folder + " cannot be replaced by this user");
    return false;
  }
  const std::string updater = platform::HelperProgramPath(folder, kUpdaterName);
  std::error_code error;
  if (!std::filesystem::is_regular_file(PathFromUtf8(updater), error)) {
    LogLine("Update: no updater in this install");
    return false;
  }
  const UpdaterRequest request = MakeUpdaterRequest(
      platform::CurrentProcessId(), folder, executable, downloadUrl, appName, LoadUpdateTexts());
  std::vector<std::string> command = {updater};
  for (std::string& argument : UpdaterArguments(request)) command.push_back(std::move(argument));
  return platform::LaunchDetached(command);
}

}  // namespace tavrin
