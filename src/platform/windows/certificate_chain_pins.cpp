/*
 * Turns certificate chains into lists of pin strings on Windows. PinsOfTrustedChain rebuilds and
 * checks a server leaf's chain through CryptoAPI and pins each element. PinsOfPemChain reads a PEM
 * file, decodes each certificate block to DER and pins it. Both skip any certificate whose pin
 * comes back empty.
 */
#include "platform/windows/certificate_chain_pins.h"

#include <cstdio>
#include <string_view>

#include "platform/crypto.h"
#include "platform/https_transport.h"
#include "platform/unique_handle.h"
#include "platform/windows/certificate_pin.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // The UTF-8 path is widened for _wfopen so non-ASCII paths open; a read error returns nullopt
  // rather than partial content.
  const UniquePtr<FILE, std::fclose> file(_wfopen(WideFromUtf8(path).c_str(), L"rb"));
  if (!file) return std::nullopt;
  std::string content;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) {
    content.append(buffer, got);
  }
  if (std::ferror(file.get())) return std::nullopt;
  return content;
}

// The DER bytes of one PEM block, header lines included in `block`.
std::string DerOfPemBlock(std::string_view block) {
  // The first call, with a null buffer, only reports the needed size; the second fills it. Either
  // failing gives an empty string, which the caller treats as unreadable.
  DWORD size = 0;
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    return {};
  }
  std::string der(size, '\0');
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                            CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()), &size,
                            nullptr, nullptr)) {
    return {};
  }
  // The second call writes the final byte count into size, so the string is trimmed to it.
  der.resize(size);
  return der;
}

}  // namespace

std::optional<std::vector<std::string>> PinsOfTrustedChain(const CERT_CONTEXT& leaf) {
  CERT_CHAIN_PARA parameters = {};
  parameters.cbSize = sizeof(parameters);
  const CERT_CHAIN_CONTEXT* built = nullptr;
  // Passing the leaf's own store lets the chain engine find intermediates that arrived with it.
  if (!CertGetCertificateChain(nullptr, &leaf, nullptr, leaf.hCertStore, &parameters, 0, nullptr,
                               &built)) {
    return std::nullopt;
  }
  const UniqueCertificateChain chain(built);
  // The transport verified this server already; a chain that does not come
  // out trusted here is not the one it verified, and nothing is pinned on it.
  if (chain->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR || chain->cChain == 0 ||
      chain->rgpChain[0]->cElement == 0) {
    return std::nullopt;
  }
  std::vector<std::string> pins;
  const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
  for (DWORD i = 0; i < simple.cElement; ++i) {
    std::string pin = PinOfCertificate(*simple.rgpElement[i]->pCertContext);
    if (!pin.empty()) pins.push_back(std::move(pin));
  }
  return pins;
}

std::vector<std::string> PinsOfPemChain(const std::string& pem_path) {
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  std::vector<std::string> pins;
  const std::optional<std::string> text = ReadWholeFile(pem_path);
  // A missing or unreadable file gives the same empty list as a file with no certificates.
  if (!text) return pins;
  for (std::size_t begin = text->find(kBegin); begin != std::string::npos;
       begin = text->find(kBegin, begin + kBegin.size())) {
    const std::size_t end = text->find(kEnd, begin);
    // A BEGIN with no END stops the scan, keeping pins already found.
    if (end == std::string::npos) break;
    const std::string der =
        DerOfPemBlock(std::string_view(*text).substr(begin, end + kEnd.size() - begin));
    // An unreadable block ends the file, as the Linux floor's reader does.
    if (der.empty()) break;
    std::string pin = SpkiPinOfCertificate(der);
    if (!pin.empty()) pins.push_back(std::move(pin));
  }
  return pins;
}

}  // namespace tavrin::platform
