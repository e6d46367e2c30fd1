/*
 * Parses the mint options, encrypts the credential, link and server values one by one as envelopes
 * with the revealed key, and prints them joined by ':' after the application's scheme name. When
 * --browser-encoded is given, BrowserEncode percent-encodes each encrypted field so the link can
 * sit in a browser URL. The key is overwritten with zeros before either return that follows its
 * reveal.
 */
#include "mint.h"

#include <iostream>

#include "cli_args.h"
#include "common/app_context.h"
#include "common/mivora_constants.h"
#include "link/envelope.h"

namespace tavrin::mivora_server {

const char kMintUsage[] =
    "usage: mivora-server mint --credential C --link ID --server S [--browser-encoded]\n"
    "  prints <scheme>:<credential>:<link>:<server>, each field an encrypted envelope;\n"
    "  --browser-encoded percent-encodes each field (+ / = become %2B %2F %3D)\n";

// Each byte outside the kept set becomes three characters, high nibble first, so '+' (0x2B)
// becomes "%2B" and '=' becomes "%3D".
std::string BrowserEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                      byte == '~';
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

int RunMint(int argc, char** argv, int first) {
  std::string credential, link, server;
  bool browserEncoded = false;
  CliArgs args(argc, argv, first);
  // Parsing stops at the first error, so later options are never read. A repeated option keeps its
  // last value, and when Value yields nothing the field is left as it was.
  for (; !args.Done() && args.error.empty(); args.Advance()) {
    const std::string name(args.Name());
    std::string* target = name == "--credential" ? &credential
                          : name == "--link"     ? &link
                          : name == "--server"   ? &server
                                                 : nullptr;
    if (target != nullptr) {
      if (auto value = args.Value()) *target = *value;
    } else if (name == "--browser-encoded") {
      browserEncoded = true;
    } else {
      args.error = "unknown option " + name;
    }
  }
  // Usage problems exit with 2 and an encryption failure exits with 1, so a caller can tell the
  // two apart.
  if (!args.error.empty() || credential.empty() || link.empty() || server.empty()) {
    std::cerr << (args.error.empty() ? "" : "mivora-server: " + args.error + "\n") << kMintUsage;
    return 2;
  }
  std::string key = tavrin::constants::kEnvelopeKey.Reveal();
  std::string out = AppContext::Instance().schemeName;
  // The fields are encrypted in this fixed order, which is their order in the printed link. The
  // first failure ends the run with nothing written to standard output.
  for (const std::string* value : {&credential, &link, &server}) {
    const Result<std::string> field = EncryptEnvelope(*value, key);
    if (!field) {
      // The revealed key is zeroed on this early return as well, not only on success.
      key.assign(key.size(), '\0');
      std::cerr << "mivora-server: cannot build the link: " << field.error().message << "\n";
      return 1;
    }
    out += ':';
    out += browserEncoded ? BrowserEncode(*field) : *field;
  }
  key.assign(key.size(), '\0');
  std::cout << out << "\n";
  return 0;
}

}  // namespace tavrin::mivora_server
