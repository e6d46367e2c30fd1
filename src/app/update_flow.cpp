/*
 * Asks the user about a newer version and, on consent, hands the download to the updater. When the
 * updater does not start, it falls back to opening the URL in the default handler. RunUpdateFlow
 * loads the update texts, fills in a default app name and URL, and picks the mandatory or optional
 * prompt. Its return tells the caller whether to exit.
 */
#include "app/update_flow.h"

#include "app/updater_launch.h"
#include "platform/dialogs.h"
#include "platform/process_launch.h"
#include "update/download_url.h"
#include "update/update_texts.h"

namespace tavrin {

namespace {

void StartUpdater(const std::string& url, const std::string& appName) {
  // The browser fallback runs only when the updater did not start and the URL still passes the
  // safety check.
  if (!LaunchUpdaterScript(url, appName) && IsSafeDownloadUrl(url)) {
    platform::OpenWithDefaultHandler(url);
  }
}

platform::MessageAnswer Ask(const std::string& appName, const UpdateText& title,
                            const UpdateText& message, platform::MessageIcon icon,
                            platform::MessageButtons buttons) {
  platform::MessageBoxOptions box;
  box.icon = icon;
  box.buttons = buttons;
  // Both languages appear: the title reads name, dash, English title, slash, Arabic title; the
  // body gives the English line, then the Arabic line.
  box.title = appName + " - " + title.english + " / " + title.arabic;
  box.text = message.english + "\n" + message.arabic;
  return platform::ShowMessageBox(box);
}

}  // namespace

bool RunUpdateFlow(bool isRequired, const std::string& downloadUrl, const AppContext& app) {
  const UpdateTexts texts = LoadUpdateTexts();
  const std::string app_name = app.displayName.empty() ? "MivoraPlayer" : app.displayName;
  const std::string url = downloadUrl.empty() ? FallbackInstallerUrl() : downloadUrl;

  if (isRequired) {
    // A mandatory update cannot be declined: either answer ends the player.
    if (Ask(app_name, texts.updateRequiredTitle, texts.updateRequiredMessage,
            platform::MessageIcon::kWarning,
            platform::MessageButtons::kOkCancel) == platform::MessageAnswer::kOk) {
      StartUpdater(url, app_name);
    }
    return true;
  }
  if (Ask(app_name, texts.updateAvailableTitle, texts.updateAvailableMessage,
          platform::MessageIcon::kInformation,
          platform::MessageButtons::kYesNo) != platform::MessageAnswer::kYes) {
    return false;
  }
  StartUpdater(url, app_name);
  return true;
}

}  // namespace tavrin
