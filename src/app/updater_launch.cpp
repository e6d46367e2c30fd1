#include "app/updater_launch.h"

#include "app/log_line.h"
#include "app/updater_folder.h"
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

bool LaunchUpdaterScript(const std::string& downloadUrl, const std::string& appName) {
  if (!IsSafeDownloadUrl(downloadUrl)) return false;
  const std::string executable = platform::GetModulePath();
  if (executable.empty()) return false;
  const auto folder = UpdaterFolderOf(executable);
  if (!folder) {
    LogLine("Update: " + folder.error().message);
    return false;
  }
  // A folder this user cannot change (a package installed for the whole
  // system, a program installed for every user) is updated by whoever
  // installed it, never by us.
  if (!platform::CanReplaceFolder(*folder)) {
    LogLine("Update: " + *folder + " cannot be replaced by this user");
    return false;
  }
  const UpdaterRequest request = MakeUpdaterRequest(
      platform::CurrentProcessId(), *folder, executable, downloadUrl, appName, LoadUpdateTexts());
  std::vector<std::string> command = {platform::HelperProgramPath(*folder, kUpdaterName)};
  for (std::string& argument : UpdaterArguments(request)) command.push_back(std::move(argument));
  return platform::LaunchDetached(command);
}

}  // namespace tavrin
