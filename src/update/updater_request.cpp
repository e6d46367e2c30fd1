/*
 * Builds the request the player hands to the updater, and converts it to and from an argument
 * list. kTextOptions maps each string option to its UpdaterRequest member, so UpdaterArguments and
 * ParseUpdaterArguments share one table. "--pid" is handled apart from the table because it holds
 * a number. A successfully parsed request had each option exactly once and non-empty target,
 * executable and url.
 */
#include "update/updater_request.h"

#include <array>
#include <charconv>
#include <utility>

#include "update/download_url.h"

namespace tavrin {

namespace {

constexpr char kDefaultAppName[] = "MivoraPlayer";

struct TextOption {
  const char* name;
  // Pointer to the UpdaterRequest string member that receives the option's value.
  std::string UpdaterRequest::*member;
};

constexpr std::array<TextOption, 9> kTextOptions = {{
    {"--target", &UpdaterRequest::targetFolder},
    {"--executable", &UpdaterRequest::executable},
    {"--url", &UpdaterRequest::url},
    {"--app", &UpdaterRequest::appName},
    {"--title", &UpdaterRequest::title},
    {"--downloading", &UpdaterRequest::downloading},
    {"--retrying", &UpdaterRequest::retrying},
    {"--installing", &UpdaterRequest::installing},
    {"--failed", &UpdaterRequest::failed},
}};
constexpr char kPidOption[] = "--pid";

std::string TwoLines(const UpdateText& text) {
  // English first, then Arabic on the next line.
  return text.english + "\n" + text.arabic;
}

}  // namespace

UpdaterRequest MakeUpdaterRequest(long pid, const std::string& targetFolder,
                                  const std::string& executable, const std::string& downloadUrl,
                                  const std::string& appName, const UpdateTexts& texts) {
  UpdaterRequest request;
  request.pid = pid;
  request.targetFolder = targetFolder;
  request.executable = executable;
  request.url = AddCacheBuster(downloadUrl);
  request.appName = appName.empty() ? kDefaultAppName : appName;
  request.title = texts.updateInProgressTitle.english + " / " + texts.updateInProgressTitle.arabic;
  request.downloading = TwoLines(texts.updateDownloadingStatus);
  request.retrying = TwoLines(texts.updateRetryingStatus);
  request.installing = TwoLines(texts.updateInstallingStatus);
  request.failed = TwoLines(texts.updateFailedMessage);
  return request;
}

std::vector<std::string> UpdaterArguments(const UpdaterRequest& request) {
  // Emits "--pid" first, then the text options in table order, each followed by its value.
  std::vector<std::string> arguments = {kPidOption, std::to_string(request.pid)};
  for (const TextOption& option : kTextOptions) {
    arguments.emplace_back(option.name);
    arguments.push_back(request.*option.member);
  }
  return arguments;
}

Result<UpdaterRequest> ParseUpdaterArguments(const std::vector<std::string>& arguments) {
  UpdaterRequest request;
  // One flag per table entry, plus a last slot for "--pid". The lookup below reaches that slot
  // because it ends with index equal to kTextOptions.size().
  std::array<bool, kTextOptions.size() + 1> seen{};
  // Arguments are read as name/value pairs, so an odd count fails at its last name.
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& name = arguments[i];
    if (i + 1 >= arguments.size()) {
      return MakeError(ErrorCode::kInvalidInput, "no value for " + name);
    }
    const std::string& value = arguments[i + 1];
    std::size_t index = 0;
    while (index < kTextOptions.size() && name != kTextOptions[index].name) ++index;
    if (index == kTextOptions.size() && name != kPidOption) {
      return MakeError(ErrorCode::kInvalidInput, "unknown option " + name);
    }
    // For example, "--pid 5 --pid 6" fails at the second "--pid".
    if (seen[index]) return MakeError(ErrorCode::kInvalidInput, name + " given twice");
    seen[index] = true;
    if (index < kTextOptions.size()) {
      request.*kTextOptions[index].member = value;
      continue;
    }
    // from_chars must consume the whole value. "12x" stops before "x" and is refused. "" and
    // values out of range are refused as well. "-3" parses but is refused by the pid < 0 test.
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), request.pid);
    if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || request.pid < 0) {
      return MakeError(ErrorCode::kInvalidInput, "bad process id " + value);
    }
  }
  // Every option must appear, even those whose value may be empty.
  for (std::size_t index = 0; index < seen.size(); ++index) {
    if (!seen[index]) {
      const std::string name = index < kTextOptions.size() ? kTextOptions[index].name : kPidOption;
      return MakeError(ErrorCode::kInvalidInput, "missing " + name);
    }
  }
  // The texts may be empty, but these three values may not.
  if (request.targetFolder.empty() || request.executable.empty() || request.url.empty()) {
    return MakeError(ErrorCode::kInvalidInput, "the folder, program and download must be given");
  }
  return request;
}

}  // namespace tavrin
