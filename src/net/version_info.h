// Reading the platform's answer to "which player version is current".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

struct VersionInfo {
  bool hasUpdate = false;
  bool isRequired = false;
  std::string link;  // download URL of the new version; may be empty

  bool operator==(const VersionInfo&) const = default;
};

// The longest prefix of `text` that reads as a decimal floating-point number,
// as strtod reads it in the C locale: leading white space, an optional sign,
// digits with an optional decimal point, an optional exponent. Hexadecimal,
// "inf" and "nan" are not numbers here. Nothing when no number can be read or
// it is out of the range of a double. "4.15.0" gives 4.15.
std::optional<double> ParseVersionNumber(std::string_view text);

// Versions compare as one number (major and first minor component): the
// program's version (the application record's) as ParseVersionNumber reads
// it; 3.0 when it cannot be read.
double CurrentVersionNumber(std::string_view appVersion);

// Interprets the body of a successful version-check answer. hasUpdate when
// "version" (a number, or a string read with ParseVersionNumber where
// unreadable counts as 0) is strictly greater than currentVersion; only then
// are "is_required" (the integer 1 once any fraction is dropped, or the string
// exactly "1") and "link" (a string) read. Anything malformed leaves the
// fields that were not reached false or empty.
VersionInfo ParseVersionAnswer(std::string_view body, double currentVersion);

// The version-check endpoint: the normalised API base URL followed by the
// version path, or the built-in endpoint when the base URL is empty.
std::string VersionCheckUrl(std::string_view apiBaseUrl);

}  // namespace tavrin
