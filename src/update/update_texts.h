// The bilingual texts of the update prompt and the updater: built-in English
// and Arabic defaults, overridden from the language files shipped beside the
// executable.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tavrin {

struct UpdateText {
  std::string english;
  std::string arabic;

  bool operator==(const UpdateText&) const = default;
};

// Fields in the order of the language-file keys (UpdateTextKeys()).
struct UpdateTexts {
  UpdateText updateRequiredTitle;
  UpdateText updateRequiredMessage;
  UpdateText updateAvailableTitle;
  UpdateText updateAvailableMessage;
  UpdateText updateInProgressTitle;
  UpdateText updateDownloadingStatus;
  UpdateText updateRetryingStatus;
  UpdateText updateInstallingStatus;
  UpdateText updateFailedMessage;

  // The text of a language-file key ("update_failed_message"); nullptr for
  // any other name.
  UpdateText* Find(std::string_view key);
  const UpdateText* Find(std::string_view key) const;

  bool operator==(const UpdateTexts&) const = default;
};

// The nine keys of the language files, in table order.
const std::array<std::string_view, 9>& UpdateTextKeys();

// The built-in defaults.
UpdateTexts DefaultUpdateTexts();

// Defaults, then "ar.json" and "en.json" from the language folder of the
// install (<root>/share/tavrin/lang/) and then from resources/lang/ under the
// current directory; later files win.
// Never fails. Missing or malformed files are skipped; a member whose value is
// not a string stops all further loading, keeping what was loaded before it.
UpdateTexts LoadUpdateTexts();

// The same over two given folders (each ending in '/'); an empty folder name
// is skipped.
UpdateTexts LoadUpdateTexts(std::string_view firstFolder, std::string_view secondFolder);

// A text of some other part of the program kept in the same language files,
// under a key of its own.
struct LanguageTextEntry {
  std::string_view key;
  UpdateText* text;  // holds the default; the files override it
};

// Overrides the entries' texts from the language files, the same files in
// the same order and under the same rules as LoadUpdateTexts.
void LoadLanguageTexts(std::span<const LanguageTextEntry> entries);
void LoadLanguageTexts(std::span<const LanguageTextEntry> entries, std::string_view firstFolder,
                       std::string_view secondFolder);

}  // namespace tavrin
