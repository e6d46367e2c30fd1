#include "app/runtime_provisioning.h"

#include <string>
#include <vector>

#include "app/log_line.h"
#include "platform/dialogs.h"
#include "platform/package_installer.h"
#include "platform/splash.h"
#include "platform/web_engine.h"

namespace tavrin {

namespace {

constexpr char kRequiredTitle[] = "Mivora \u2014 Component Required";
constexpr char kRequiredText[] =
    "WebKitGTK is required to run this application.\n"
    "يحتاج هذا التطبيق إلى WebKitGTK للتشغيل.\n\nWould you like to install it now?";
constexpr char kInstallingTitle[] = "Installing...";
constexpr char kInstallingText[] =
    "WebKitGTK is being downloaded and installed.\nجاري تحميل وتثبيت WebKitGTK.\n\nPlease wait...";
// Without the desktop's installer the user runs the command; the box waits.
constexpr char kCommandIntro[] =
    "WebKitGTK must be installed with this command in a terminal:\n"
    "يجب تثبيت WebKitGTK بهذا الأمر في الطرفية:\n\n";
constexpr char kCommandOutro[] =
    "\n\nPress OK when the installation has finished.\nاضغط OK بعد انتهاء التثبيت.";
constexpr char kDownloadErrorTitle[] = "Download Error";
constexpr char kDownloadErrorText[] =
    "Failed to download WebKitGTK.\nPlease check your internet connection.";
constexpr char kFailedTitle[] = "Installation";
constexpr char kFailedText[] =
    "WebKitGTK installation may have failed.\nPlease restart the application.";

platform::MessageAnswer Box(platform::MessageIcon icon, platform::MessageButtons buttons,
                            const char* title, const std::string& text, bool selectable = false) {
  platform::MessageBoxOptions box;
  box.icon = icon;
  box.buttons = buttons;
  box.title = title;
  box.text = text;
  box.selectableText = selectable;
  return platform::ShowMessageBox(box);
}

bool Usable(const EngineCheckInput& input) {
  const std::vector<std::string> missing = MissingEngineParts(input);
  for (const std::string& part : missing) LogLine("Web engine check: " + part);
  return missing.empty();
}

}  // namespace

bool EnsureWebViewRuntime() {
  return EnsureWebViewRuntime(EngineCheckInputOfThisProgram);
}

bool EnsureWebViewRuntime(const std::function<EngineCheckInput()>& readInput) {
  if (Usable(readInput())) return true;

  // The boxes must not open behind the splash.
  platform::CloseSplash();
  if (Box(platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo, kRequiredTitle,
          kRequiredText) != platform::MessageAnswer::kYes) {
    return false;
  }

  const std::vector<std::string> packages = {platform::EnginePackageName()};
  if (platform::DesktopPackageInstallerAvailable()) {
    Box(platform::MessageIcon::kInformation, platform::MessageButtons::kOk, kInstallingTitle,
        kInstallingText);
    // Blocks until the installer is done, however long that takes.
    const Result<void> installed = platform::InstallPackagesThroughDesktop(packages);
    if (!installed) {
      LogLine("Web engine check: " + installed.error().message);
      Box(platform::MessageIcon::kError, platform::MessageButtons::kOk, kDownloadErrorTitle,
          kDownloadErrorText);
      return false;
    }
  } else {
    Box(platform::MessageIcon::kInformation, platform::MessageButtons::kOk, kInstallingTitle,
        kCommandIntro + platform::PackageInstallCommand(packages) + kCommandOutro, true);
  }

  if (Usable(readInput())) return true;
  Box(platform::MessageIcon::kWarning, platform::MessageButtons::kOk, kFailedTitle, kFailedText);
  return false;
}

}  // namespace tavrin
