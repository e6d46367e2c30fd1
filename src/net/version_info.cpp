/*
 * Reads the platform's version-check answer. ParseVersionNumber finds the longest decimal prefix
 * with DecimalNumberLength and converts only that prefix with from_chars, so text after it, such
 * as a second dot, is ignored. ParseVersionAnswer uses it for string versions and IsOne for
 * numeric "is_required". VersionCheckUrl joins the normalised base with the version path.
 */
#include "net/version_info.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/mivora_constants.h"
#include "common/url_reading.h"

namespace tavrin {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The six characters isspace accepts in the C locale.
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the longest prefix of `text` that is a decimal floating-point
// number (no leading white space, sign allowed); 0 when there is none.
std::size_t DecimalNumberLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits before and after the point are counted together: "5." and ".5" each have one digit and
  // are numbers, while "." alone is not.
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // The exponent only counts when at least one digit follows it.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// True when the number, with any fraction dropped, is 1. Values outside the
// range of a 32-bit integer are never 1 (no wrap-around).
bool IsOne(const nlohmann::json& number) {
  // Integers compare exactly as stored, unsigned and signed apart.
  if (number.is_number_unsigned()) return number.get<std::uint64_t>() == 1;
  if (number.is_number_integer()) return number.get<std::int64_t>() == 1;
  const double value = number.get<double>();
  // 1.9 truncates to 1 and counts; 2.0 and 0.5 do not. NaN and infinity never count.
  return std::isfinite(value) && std::trunc(value) == 1.0;
}

}  // namespace

std::optional<double> ParseVersionNumber(std::string_view text) {
  while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
  const std::size_t length = DecimalNumberLength(text);
  if (length == 0) return std::nullopt;
  std::string_view number = text.substr(0, length);
  if (number.front() == '+') number.remove_prefix(1);  // from_chars takes no '+'
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // "1e999" fails as out of range and gives nothing. The pointer check makes sure the whole prefix
  // was read.
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return std::nullopt;
  return value;
}

double CurrentVersionNumber(std::string_view appVersion) {
  // A version that cannot be read counts as 3.0.
  return ParseVersionNumber(appVersion).value_or(3.0);
}

VersionInfo ParseVersionAnswer(std::string_view body, double currentVersion) {
  VersionInfo result;
  const auto document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return result;

  const auto version = document.find("version");
  if (version == document.end()) return result;
  double value = 0;
  if (version->is_number()) {
    value = version->get<double>();
  } else if (version->is_string()) {
    // An unreadable string counts as 0, which gives no update unless currentVersion is below 0.
    value = ParseVersionNumber(version->get_ref<const std::string&>()).value_or(0.0);
  }
  // Versions compare as one number: with current 4.1, an answer of "4.15.0" reads as 4.15 and is
  // an update; an equal version is not.
  if (!(value > currentVersion)) return result;
  result.hasUpdate = true;

  if (const auto required = document.find("is_required"); required != document.end()) {
    if (required->is_number()) {
      result.isRequired = IsOne(*required);
    } else if (required->is_string()) {
      // Only the exact string "1"; "1.0" or " 1" do not count.
      result.isRequired = required->get_ref<const std::string&>() == "1";
    }
  }
  if (const auto link = document.find("link"); link != document.end() && link->is_string()) {
    result.link = link->get<std::string>();
  }
  return result;
}

std::string VersionCheckUrl(std::string_view apiBaseUrl) {
  const std::string base = BuildBaseUrl(apiBaseUrl);
  // When BuildBaseUrl gives empty text, the built-in endpoint is used instead of a bare path.
  if (base.empty()) return constants::kDefaultVersionUrl.Reveal();
  return base + constants::kVersionPath.Reveal();
}

}  // namespace tavrin
