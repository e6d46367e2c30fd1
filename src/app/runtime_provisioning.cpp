/*
 * Checks that the web engine can run and, when parts are missing, leads the user through
 * installing it with message boxes. EnsureWebViewRuntime reads and logs the missing parts and
 * returns true at once when there are none. Otherwise it closes the splash, asks for consent, and
 * either installs through the system's installer or shows the install command for the user to run.
 * It then reads the missing parts a second time. Every text is built around the engine name the
 * platform reports.
 */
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

// The texts name the engine as the platform does (`engine`).
constexpr char kRequiredTitle[] = "Mivora \u2014 Component Required";
std::string RequiredText(const std::string& engine) {
  return engine + " is required to run this application.\n" + "يحتاج هذا التطبيق إلى " + engine +
         " للتشغيل.\n\nWould you like to install it now?";
}
constexpr char kInstallingTitle[] = "Installing...";
std::string InstallingText(const std::string& engine) {
  return engine + " is being downloaded and installed.\nجاري تحميل وتثبيت " + engine +
         ".\n\nPlease wait...";
}
// Without the system's installer the user runs the command; the box waits.
std::string CommandText(const std::string& engine, const std::string& command) {
  return engine + " must be installed with this command in a terminal:\n" + "يجب تثبيت " + engine +
         " بهذا الأمر في الطرفية:\n\n" + command +
         "\n\nPress OK when the installation has finished.\nاضغط OK بعد انتهاء التثبيت.";
}
constexpr char kDownloadErrorTitle[] = "Download Error";
std::string DownloadErrorText(const std::string& engine) {
  return "Failed to download " + engine + ".\nPlease check your internet connection.";
}
constexpr char kFailedTitle[] = "Installation";
std::string FailedText(const std::string& engine) {
  return engine + " installation may have failed.\nPlease restart the application.";
}

// Fills one set of box options and returns the user's answer; selectable is set only for the box
// that shows the install command.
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

// Each missing part is logged before the answer, so both the first and the second check leave
// their findings in the log.
bool Usable(const std::vector<std::string>& missing) {
  for (const std::string& part : missing) LogLine("Web engine check: " + part);
  return missing.empty();
}

}  // namespace

bool EnsureWebViewRuntime() {
  return EnsureWebViewRuntime([] { return platform::MissingEngineParts(); });
}

bool EnsureWebViewRuntime(const std::function<std::vector<std::string>()>& missingParts) {
  // missingParts runs once when the engine is usable, and twice otherwise unless the user declines
  // or the installer fails.
  if (Usable(missingParts())) return true;
  const std::string engine = platform::EngineName();

  // The boxes must not open behind the splash.
  platform::CloseSplash();
  // Any answer other than Yes returns false with nothing installed.
  if (Box(platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo, kRequiredTitle,
          RequiredText(engine)) != platform::MessageAnswer::kYes) {
    return false;
  }

  if (platform::EngineInstallerAvailable()) {
    Box(platform::MessageIcon::kInformation, platform::MessageButtons::kOk, kInstallingTitle,
        InstallingText(engine));
    // Blocks until the installer is done, however long that takes.
    const Result<void> installed = platform::InstallEngineThroughInstaller();
    // A failed install is logged and shown as a download error, and the second check is skipped.
    if (!installed) {
      LogLine("Web engine check: " + installed.error().message);
      Box(platform::MessageIcon::kError, platform::MessageButtons::kOk, kDownloadErrorTitle,
          DownloadErrorText(engine));
      return false;
    }
  } else {
    // Here the OK box is the only wait: the second check runs once the box is dismissed, whether
    // or not the command was run.
    Box(platform::MessageIcon::kInformation, platform::MessageButtons::kOk, kInstallingTitle,
        CommandText(engine, platform::EngineInstallCommand()), true);
  }

  if (Usable(missingParts())) return true;
  Box(platform::MessageIcon::kWarning, platform::MessageButtons::kOk, kFailedTitle,
      FailedText(engine));
  return false;
}

}  // namespace tavrin
