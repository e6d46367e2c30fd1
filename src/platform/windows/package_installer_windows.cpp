#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <string>

#include "common/mivora_constants.h"
#include "platform/file_download.h"
#include "platform/module_path.h"
#include "platform/package_installer.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

constexpr wchar_t kInstallerFile[] = L"WebView2Installer.exe";
constexpr std::uint64_t kMaxInstallerBytes = 256ull << 20;

std::wstring InstallerPath() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return {};
  return std::wstring(folder, length) + kInstallerFile;  // the folder ends with '\'
}

}  // namespace

// Windows installs the runtime with its own installer, which the program
// downloads and starts.
bool EngineInstallerAvailable() {
  return true;
}

Result<void> InstallEngineThroughInstaller() {
  const std::wstring path = InstallerPath();
  if (path.empty()) {
    return Error{ErrorCode::kIo, "no temporary folder: " + SystemErrorText(GetLastError())};
  }
  FileDownloadRequest download;
  download.url = constants::kRuntimeInstallerUrl.Reveal();
  download.userAgent = constants::kUserAgent.Reveal();
  download.maxBytes = kMaxInstallerBytes;
  Result<std::uint64_t> written = DownloadToFile(download, Utf8FromWide(path));
  if (!written) return Error{written.error().code, "download failed: " + written.error().message};

  // Started as the shell starts a program; a runtime that appears anyway
  // (installed meanwhile by someone else) still counts below.
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof(start);
  start.fMask = SEE_MASK_NOCLOSEPROCESS;
  start.lpFile = path.c_str();
  start.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&start) && start.hProcess) {
    UniqueKernelHandle installer(start.hProcess);
    // An installation takes as long as it takes.
    WaitForSingleObject(installer.get(), INFINITE);
  }

  // After a failed installation the installer stays where it is, for support
  // to look at.
  if (!FindRuntime(WideFromUtf8(InstallRoot()), QueryRuntimeVersion).version.empty()) {
    DeleteFileW(path.c_str());
  }
  return {};
}

// Never asked for: the installer above is always there.
std::string EngineInstallCommand() {
  return {};
}

}  // namespace tavrin::platform
