// A program's embedded signature checked by the system's trust provider, and
// the signer it names.
#include <windows.h>
// After windows.h:
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "common/codecs.h"
#include "platform/code_signature.h"
#include "platform/crypto.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

// Eight upper-case hex digits after 0x, zero-padded: 1 gives "0x00000001". The 16-byte buffer
// holds those 10 characters and the terminator.
std::string Hex32(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// The names of the answers a file's owner can act on; others go by number.
std::string TrustStatusName(LONG status) {
  // The LONG status and the HRESULT constants are compared as DWORDs, so negative codes match bit
  // for bit.
  switch (static_cast<DWORD>(status)) {
    case static_cast<DWORD>(TRUST_E_NOSIGNATURE):
      return "TRUST_E_NOSIGNATURE";
    case static_cast<DWORD>(TRUST_E_BAD_DIGEST):
      return "TRUST_E_BAD_DIGEST";
    case static_cast<DWORD>(TRUST_E_SUBJECT_FORM_UNKNOWN):
      return "TRUST_E_SUBJECT_FORM_UNKNOWN";
    case static_cast<DWORD>(TRUST_E_PROVIDER_UNKNOWN):
      return "TRUST_E_PROVIDER_UNKNOWN";
    case static_cast<DWORD>(TRUST_E_EXPLICIT_DISTRUST):
      return "TRUST_E_EXPLICIT_DISTRUST";
    case static_cast<DWORD>(TRUST_E_SUBJECT_NOT_TRUSTED):
      return "TRUST_E_SUBJECT_NOT_TRUSTED";
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
      return "CERT_E_UNTRUSTEDROOT";
    case static_cast<DWORD>(CERT_E_CHAINING):
      return "CERT_E_CHAINING";
    case static_cast<DWORD>(CERT_E_EXPIRED):
      return "CERT_E_EXPIRED";
    case static_cast<DWORD>(CERT_E_REVOKED):
      return "CERT_E_REVOKED";
    case static_cast<DWORD>(CRYPT_E_FILE_ERROR):
      return "CRYPT_E_FILE_ERROR";
    default:
      return Hex32(static_cast<DWORD>(status));
  }
}

// One verification of one file. The provider keeps its state between the
// verify and close actions; the close always follows, on every path.
class TrustCheck {
 public:
  // `path` must outlive the check: file_ keeps a pointer to its characters, and the destructor's
  // close call still passes data_, which points at file_.
  explicit TrustCheck(const std::wstring& path) {
    file_.cbStruct = sizeof file_;
    file_.pcwszFilePath = path.c_str();
    data_.cbStruct = sizeof data_;
    data_.dwUIChoice = WTD_UI_NONE;
    // An offline check: an updater must not hang on a revocation server
    // it may not reach; the chain's own dates and uses still count.
    data_.fdwRevocationChecks = WTD_REVOKE_NONE;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &file_;
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    // With WTD_STATEACTION_VERIFY the provider leaves its state in data_.hWVTStateData, which
    // Signer reads and the destructor's close releases.
    status_ = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  ~TrustCheck() {
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  TrustCheck(const TrustCheck&) = delete;
  TrustCheck& operator=(const TrustCheck&) = delete;

  LONG status() const { return status_; }
  // The first signer's chain as the provider built it; null without one.
  CRYPT_PROVIDER_SGNR* Signer() const {
    // The pointers returned here point into the provider's state, so they are valid only while
    // this check lives.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data_.hWVTStateData);
    if (provider == nullptr) return nullptr;
    // Signer 0, and no countersigner.
    return WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  }

 private:
  GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO file_{};
  WINTRUST_DATA data_{};
  LONG status_ = 0;
};

// Two calls: the first asks for the size, the second fills a buffer of that size.
bool AllowsCodeSigning(const CERT_CONTEXT* certificate) {
  DWORD size = 0;
  if (!CertGetEnhancedKeyUsage(certificate, 0, nullptr, &size)) return false;
  std::vector<BYTE> buffer(size);
  auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
  if (!CertGetEnhancedKeyUsage(certificate, 0, usage, &size)) return false;
  // No list at all means every use; an empty list (error set) means none.
  if (usage->cUsageIdentifier == 0) return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
  for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
    // The usages are OID strings; only the code-signing OID grants the use.
    if (std::string(usage->rgpszUsageIdentifier[i]) == szOID_PKIX_KP_CODE_SIGNING) return true;
  }
  return false;
}

std::string SubjectOf(const CERT_CONTEXT* certificate) {
  CERT_NAME_BLOB* name = &certificate->pCertInfo->Subject;
  // The length counts the terminator, so 1 means an empty name.
  const DWORD length = CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, nullptr, 0);
  if (length <= 1) return {};
  std::wstring text(length, L'\0');
  CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, text.data(), length);
  // Drops the terminator that CertNameToStrW wrote into the last character.
  text.resize(length - 1);
  return Utf8FromWide(text);
}

// The DER SubjectPublicKeyInfo, the same encoding PinOfCertificate hashes; the system allocates
// the bytes, and owned frees them after they are copied into the result.
Result<std::string> PublicKeyOf(const CERT_CONTEXT* certificate) {
  BYTE* encoded = nullptr;
  DWORD size = 0;
  if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO,
                           &certificate->pCertInfo->SubjectPublicKeyInfo, CRYPT_ENCODE_ALLOC_FLAG,
                           nullptr, &encoded, &size)) {
    return MakeError(ErrorCode::kInternal,
                     "cannot encode the signer's public key: " + SystemErrorText(GetLastError()));
  }
  const UniqueLocalMemory owned(encoded);
  return std::string(reinterpret_cast<const char*>(encoded), size);
}

}  // namespace

// Checks in order: the path is not a folder and its attributes can be read, the provider accepts
// the signature, a first signer with a chain exists, the chain has no error bits, and the leaf
// allows code signing. Only then does it gather the subject, the DER public key and the hex
// SHA-256 of the whole certificate.
Result<CodeSigner> VerifyCodeSignature(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    const DWORD error = GetLastError();
    // Only a missing file or path becomes kNotFound; a folder, or any other failure, is kIo.
    const bool missing = attributes == INVALID_FILE_ATTRIBUTES &&
                         (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
    return MakeError(missing ? ErrorCode::kNotFound : ErrorCode::kIo,
                     "cannot read " + path + ": " +
                         (attributes == INVALID_FILE_ATTRIBUTES ? SystemErrorText(error)
                                                                : std::string("a folder")));
  }

  // Lives to the end of the function, because signer and certificate below point into its state.
  const TrustCheck check(wide);
  if (check.status() != ERROR_SUCCESS) {
    return MakeError(ErrorCode::kRefused, "the signature of " + path + " does not verify (" +
                                              TrustStatusName(check.status()) + ")");
  }
  const CRYPT_PROVIDER_SGNR* signer = check.Signer();
  // Each of these is dereferenced below, so any one missing is refused here.
  if (signer == nullptr || signer->pChainContext == nullptr || signer->csCertChain == 0 ||
      signer->pasCertChain == nullptr || signer->pasCertChain[0].pCert == nullptr) {
    return MakeError(ErrorCode::kRefused, "the signature of " + path + " names no signer");
  }
  // Some trust providers accept a chain that ends in a root no one trusts;
  // the chain's own status says so.
  const DWORD chain_errors = signer->pChainContext->TrustStatus.dwErrorStatus;
  if (chain_errors != CERT_TRUST_NO_ERROR) {
    return MakeError(ErrorCode::kRefused,
                     "untrusted certificate chain for " + path + " (" + Hex32(chain_errors) + ")");
  }
  // Element 0 of the chain is the leaf, the certificate that signed the file.
  const CERT_CONTEXT* certificate = signer->pasCertChain[0].pCert;
  if (!AllowsCodeSigning(certificate)) {
    return MakeError(ErrorCode::kRefused,
                     "the signer of " + path + " has a certificate not meant for signing code");
  }

  auto public_key = PublicKeyOf(certificate);
  if (!public_key) return public_key.error();
  const std::string encoded(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                            certificate->cbCertEncoded);
  // The last field is the lower-case hex SHA-256 of the certificate's whole DER encoding.
  return CodeSigner{SubjectOf(certificate), std::move(*public_key), HexLower(Sha256(encoded))};
}

// Reads OriginalFilename from the version resource. The result is empty when there is no resource
// or no such entry, or when a read fails.
std::string OriginalFileName(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  DWORD ignored = 0;
  // Zero when the file has no version resource.
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<BYTE> info(size);
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, info.data())) return {};

  // The first language the resource lists, else US English in Unicode.
  wchar_t block[64];
  struct Translation {
    WORD language;
    WORD code_page;
  };
  Translation first{0x0409, 0x04b0};
  void* translations = nullptr;
  UINT length = 0;
  if (VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &translations, &length) &&
      length >= sizeof(Translation)) {
    first = *static_cast<const Translation*>(translations);
  }
  // Each word is written as four lower-case hex digits, so the default gives
  // "\StringFileInfo\040904b0\OriginalFilename".
  swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\OriginalFilename", first.language,
           first.code_page);
  void* value = nullptr;
  // For a string the length is in characters and may count a terminator, which the loop below
  // trims.
  if (!VerQueryValueW(info.data(), block, &value, &length) || length == 0) return {};
  std::wstring name(static_cast<const wchar_t*>(value), length);
  while (!name.empty() && name.back() == L'\0') name.pop_back();
  return Utf8FromWide(name);
}

}  // namespace tavrin::platform
