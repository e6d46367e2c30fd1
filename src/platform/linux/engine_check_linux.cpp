/*
 * Checks whether the web engine can run here: EngineCheckInputOfThisProgram gathers install paths,
 * helper programs and engine versions into one input, and MissingEngineParts turns that input into
 * one log line per problem. Because the check takes its input as a value, it can run on facts
 * given to it.
 */
#include "platform/linux/engine_check_linux.h"

#include <filesystem>
#include <system_error>

#include "platform/install_parts.h"
#include "platform/linux/install_layout_linux.h"
#include "platform/web_engine.h"

namespace tavrin::platform {

namespace {

namespace fs = std::filesystem;

// An empty path or any filesystem error counts as absent; a symlink to a regular file counts.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// Any one of the three execute bits makes a regular file count as a program.
bool IsProgram(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  constexpr fs::perms kExecutable =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return !ec && fs::is_regular_file(status) &&
         (status.permissions() & kExecutable) != fs::perms::none;
}

}  // namespace

EngineCheckInput EngineCheckInputOfThisProgram() {
  EngineCheckInput input;
  // An unknown install folder leaves the field empty; MissingEngineParts then reports the bare
  // file name.
  if (const std::string folder = InstalledWebExtensionFolder(); !folder.empty()) {
    input.webExtensionFile = folder + "/" + std::string(install_layout::kWebExtensionFile);
  }
  if (const std::string folder = InstalledTlsModuleFolder(); !folder.empty()) {
    input.tlsModuleFile = folder + "/" + std::string(install_layout::kTlsModuleFile);
  }
  input.engineHelperFolder = EngineHelperFolder();
  input.engineHelperPrograms = EngineHelperPrograms();
  input.runningVersion = RunningEngineVersion();
  input.builtVersion = BuiltEngineVersion();
  return input;
}

std::vector<std::string> MissingEngineParts(const EngineCheckInput& input) {
  std::vector<std::string> missing;
  // Only an older running engine is reported; a newer one passes.
  if (input.runningVersion < input.builtVersion) {
    missing.push_back("web engine " + input.runningVersion.Text() + " is older than " +
                      input.builtVersion.Text());
  }
  // Without a helper folder one line stands for all helpers, instead of one per program.
  if (input.engineHelperFolder.empty()) {
    missing.push_back("web engine helper programs not found");
  } else {
    for (const std::string& program : input.engineHelperPrograms) {
      const std::string path = input.engineHelperFolder + "/" + program;
      if (!IsProgram(path)) missing.push_back("web engine helper " + path + " missing");
    }
  }
  if (!IsFile(input.webExtensionFile)) {
    missing.push_back("web-process extension " +
                      (input.webExtensionFile.empty()
                           ? std::string(install_layout::kWebExtensionFile)
                           : input.webExtensionFile) +
                      " missing");
  }
  if (!IsFile(input.tlsModuleFile)) {
    missing.push_back("TLS module " +
                      (input.tlsModuleFile.empty() ? std::string(install_layout::kTlsModuleFile)
                                                   : input.tlsModuleFile) +
                      " missing");
  }
  return missing;
}

std::vector<std::string> MissingEngineParts() {
  return MissingEngineParts(EngineCheckInputOfThisProgram());
}

}  // namespace tavrin::platform
