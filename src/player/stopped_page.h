// The page a window shows once the process behind its page has gone (a
// crash, a kill, the engine's memory limit): the lesson stopped, in English
// and Arabic, and a Reload button the learner may press.
#pragma once

#include <string>

namespace tavrin {

struct StoppedPageTexts {
  std::string messageEnglish;
  std::string messageArabic;
  std::string reloadEnglish;
  std::string reloadArabic;
};

// The built-in texts; the language files may replace them.
StoppedPageTexts DefaultStoppedPageTexts();

// A self-contained page: no script, nothing loaded from anywhere. Its button
// is a link to reloadUri, centred in the window; the texts are escaped.
std::string StoppedPageHtml(const StoppedPageTexts& texts, const std::string& reloadUri);

}  // namespace tavrin
