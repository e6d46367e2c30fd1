// The pages, lesson files and scripts that the local Mivora server serves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::mivora_server {

// A one-page PDF that reads "Mivora sample lesson". Written object by object
// so that the cross-reference table holds the true byte offsets.
std::string BuildSamplePdf();

std::string RootPageHtml();
std::string StartPageHtml();
std::string SecondPageHtml();

// The lesson page and its sub-resources (style sheet, script, image), all
// served from the platform under /content/lesson/.
struct LessonFile {
  std::string contentType;
  std::string body;
};
std::optional<LessonFile> LessonFileByName(std::string_view name);

// The direct-page script for an embed-script id (decimal text), or nothing
// when the id is not known.
std::optional<std::string> DirectPageScript(std::string_view id);

}  // namespace tavrin::mivora_server
