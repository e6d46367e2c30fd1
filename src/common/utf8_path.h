// Paths from and to the UTF-8 text the program keeps them in. A path made
// from a plain std::string would be read in the system's legacy code page on
// Windows, which cannot spell every learner's folder name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Whether anything (a file, a folder, a dangling link) has that name; false
// also when it cannot be told.
inline bool PathExists(std::string_view path) {
  std::error_code error;
  return std::filesystem::symlink_status(PathFromUtf8(path), error).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace tavrin
