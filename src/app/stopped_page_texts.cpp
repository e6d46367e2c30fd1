/*
 * Builds the lesson-stopped page texts from the built-in defaults, which the language files may
 * overwrite. Both public loaders share Loaded and differ only in which folders LoadLanguageTexts
 * reads.
 */
#include "app/stopped_page_texts.h"

#include <array>

#include "update/update_texts.h"

namespace tavrin {

namespace {

template <typename Load>
StoppedPageTexts Loaded(Load load) {
  const StoppedPageTexts defaults = DefaultStoppedPageTexts();
  UpdateText message{defaults.messageEnglish, defaults.messageArabic};
  UpdateText reload{defaults.reloadEnglish, defaults.reloadArabic};
  const std::array<LanguageTextEntry, 2> entries = {{
      {"lesson_stopped_message", &message},
      {"lesson_stopped_reload", &reload},
  }};
  // The entries point at message and reload, so whatever load writes through them is returned;
  // fields it leaves alone keep the defaults.
  load(entries);
  return {message.english, message.arabic, reload.english, reload.arabic};
}

}  // namespace

StoppedPageTexts LoadStoppedPageTexts() {
  return Loaded([](std::span<const LanguageTextEntry> entries) { LoadLanguageTexts(entries); });
}

StoppedPageTexts LoadStoppedPageTexts(std::string_view firstFolder, std::string_view secondFolder) {
  return Loaded([&](std::span<const LanguageTextEntry> entries) {
    LoadLanguageTexts(entries, firstFolder, secondFolder);
  });
}

}  // namespace tavrin
