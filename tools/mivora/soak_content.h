// Lesson pages for the soak benchmark: each page shows a picture and loads a
// short sound, then follows its own "next page" link, so a player showing
// the first page keeps navigating and loading media for as long as it runs.
#pragma once

#include <optional>
#include <string_view>

#include "sample_content.h"

namespace tavrin::mivora_server {

inline constexpr std::string_view kSoakPathPrefix = "/soak/";
// The first page; page n links to page n + 1 (query "n=<n>").
inline constexpr std::string_view kSoakFirstPage = "/soak/page.html?n=0";

// A file under kSoakPathPrefix (path and query as requested), or nothing.
std::optional<LessonFile> SoakFile(std::string_view path, std::string_view query);

}  // namespace tavrin::mivora_server
