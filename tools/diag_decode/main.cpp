// Decodes diagnostic codes for support.
//   tavrin-diag-decode CODE...     decode each argument
//   tavrin-diag-decode < codes     decode each non-empty input line
// Prints the plain text of each code, then its fields. Pin-failure codes
// ("SSL_..." / "MITM_PIN_...") are plain already and are printed as they are.
// Exit status 1 when any input was not a readable code.
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "diag/diagnostic_code.h"

namespace {

std::string UtcTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (gmtime_r(&t, &parts) == nullptr) return "?";
  char text[64];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) return "?";
  return text;
}

bool DecodeOne(std::string_view code) {
  if (code.starts_with("SSL_") || code.starts_with("MITM_PIN_")) {
    std::cout << code << "\n";
    return true;
  }
  const std::string plain = tavrin::DecodeDiagnosticCode(code);
  const auto record = tavrin::ParseDiagnosticText(plain);
  if (!record) {
    std::cerr << "not a diagnostic code: " << code << "\n";
    return false;
  }
  std::cout << plain << "\n"
            << "  time:   " << UtcTime(record->ts) << "\n"
            << "  device: " << record->mk << "\n"
            << "  reason: " << record->reason << "\n";
  return true;
}

std::string Trim(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

int main(int argc, char** argv) {
  bool all_ok = true;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) all_ok = DecodeOne(Trim(argv[i])) && all_ok;
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      const std::string code = Trim(line);
      if (!code.empty()) all_ok = DecodeOne(code) && all_ok;
    }
  }
  return all_ok ? 0 : 1;
}
