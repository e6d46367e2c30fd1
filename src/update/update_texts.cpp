/*
 * Holds the update texts in two languages and lets language files override them. A table of member
 * pointers, kept in the same order as the key list, maps a key's index to its field for Find and
 * ApplyFile. A second member pointer picks English or Arabic. LoadUpdateTexts starts from the
 * defaults and applies ar.json, then en.json, from each folder in turn, so later files overwrite
 * earlier ones.
 */
#include "update/update_texts.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "common/install_layout.h"
#include "platform/module_path.h"

namespace tavrin {

namespace {

// Entry i must name the field for UpdateTextKeys()[i]. Reordering one list without the other makes
// files fill the wrong texts.
constexpr std::array<UpdateText UpdateTexts::*, 9> kMembers = {
    &UpdateTexts::updateRequiredTitle,   &UpdateTexts::updateRequiredMessage,
    &UpdateTexts::updateAvailableTitle,  &UpdateTexts::updateAvailableMessage,
    &UpdateTexts::updateInProgressTitle, &UpdateTexts::updateDownloadingStatus,
    &UpdateTexts::updateRetryingStatus,  &UpdateTexts::updateInstallingStatus,
    &UpdateTexts::updateFailedMessage,
};

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A read error after opening counts as a missing file, so a partly read file is never applied.
  if (file.bad()) return std::nullopt;
  return bytes;
}

// Applies one language file. False when a member of the wrong type means the
// loading must stop here.
bool ApplyFile(const std::string& path, std::string UpdateText::*language, UpdateTexts& texts) {
  const auto bytes = ReadWholeFile(path);
  // A missing, unreadable, unparsable or non-object file is skipped and loading goes on. Only a
  // non-string member returns false.
  if (!bytes) return true;
  const auto document = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return true;
  const auto& keys = UpdateTextKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto member = document.find(keys[i]);
    if (member == document.end()) continue;
    // Members earlier in key order were already written, so a bad member keeps the overrides made
    // before it.
    if (!member->is_string()) return false;
    (texts.*kMembers[i]).*language = member->get<std::string>();
  }
  return true;
}

}  // namespace

const std::array<std::string_view, 9>& UpdateTextKeys() {
  static constexpr std::array<std::string_view, 9> kKeys = {
      "update_required_title",    "update_required_message",  "update_available_title",
      "update_available_message", "update_in_progress_title", "update_downloading_status",
      "update_retrying_status",   "update_installing_status", "update_failed_message",
  };
  return kKeys;
}

const UpdateText* UpdateTexts::Find(std::string_view key) const {
  const auto& keys = UpdateTextKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &(this->*kMembers[i]);
  }
  return nullptr;
}

UpdateText* UpdateTexts::Find(std::string_view key) {
  // This reuses the const lookup. The object is non-const here, so writing through the returned
  // pointer is allowed.
  return const_cast<UpdateText*>(std::as_const(*this).Find(key));
}

UpdateTexts DefaultUpdateTexts() {
  UpdateTexts t;
  t.updateRequiredTitle = {"Update Required", "تحديث إجباري للتطبيق"};
  t.updateRequiredMessage = {
      "A mandatory update is available. You must download the new version to continue.",
      "تحديث إجباري متاح. يجب عليك تحميل الإصدار الجديد للمتابعة."};
  t.updateAvailableTitle = {"Update Available", "تحديث متاح للتطبيق"};
  t.updateAvailableMessage = {
      "A new version of the app is available. Would you like to update now?",
      "يوجد تحديث جديد للتطبيق. هل ترغب في التحديث الآن؟"};
  t.updateInProgressTitle = {"Update in Progress", "جاري تحديث التطبيق"};
  t.updateDownloadingStatus = {"Downloading latest version... Please wait.",
                               "جاري تحميل الإصدار الجديد... يرجى الانتظار..."};
  t.updateRetryingStatus = {"Retrying download...", "جاري إعادة محاولة التنزيل..."};
  t.updateInstallingStatus = {"Installing update and restarting...",
                              "جاري تثبيت التحديث وإعادة التشغيل..."};
  t.updateFailedMessage = {
      "Update failed: download, signature verification, or installation could not be completed.",
      "فشل التحديث: تعذر إكمال التنزيل أو التحقق من التوقيع أو التثبيت."};
  return t;
}

UpdateTexts LoadUpdateTexts(std::string_view firstFolder, std::string_view secondFolder) {
  UpdateTexts texts = DefaultUpdateTexts();
  for (const std::string_view folder : {firstFolder, secondFolder}) {
    if (folder.empty()) continue;
    const std::string base(folder);
    // A false result ends the whole load, including the second folder. For example, a non-string
    // member in the first folder's ar.json leaves its en.json and both second-folder files unread.
    if (!ApplyFile(base + "ar.json", &UpdateText::arabic, texts)) return texts;
    if (!ApplyFile(base + "en.json", &UpdateText::english, texts)) return texts;
  }
  return texts;
}

UpdateTexts LoadUpdateTexts() {
  // Without a known install root the first candidate would name a folder at
  // the file-system root, so it is left out.
  const std::string root = platform::InstallRoot();
  // With a root R, the first folder is layout::Under(R, kLanguageFolder) plus "/". The second
  // folder is "resources/lang/", relative to the current directory.
  const std::string first =
      root.empty() ? std::string() : layout::Under(root, layout::kLanguageFolder) + "/";
  return LoadUpdateTexts(first, "resources/lang/");
}

}  // namespace tavrin
