// Who signed a program file: the system's check of the signature embedded in
// it, and the signer's identity to compare with another file's.
#pragma once

#include <string>

#include "common/result.h"

namespace tavrin::platform {

struct CodeSigner {
  std::string subject;            // the signer certificate's subject, as the system writes it
  std::string publicKey;          // its SubjectPublicKeyInfo, DER
  std::string certificateSha256;  // of the whole certificate, lower-case hex

  bool operator==(const CodeSigner&) const = default;
};

// The signer of `path`, once the system has verified the file's embedded
// signature over its contents AND built the signer's certificate chain to a
// root this user trusts with no error in it (an untrusted root, a revoked or
// expired certificate, a certificate not meant for signing code all fail).
// kRefused with the reason (unsigned, altered after signing, untrusted
// chain); kIo when the file cannot be read.
Result<CodeSigner> VerifyCodeSignature(const std::string& path);

// The original file name in the program's version resource; empty when it
// has none (or the file is no program).
std::string OriginalFileName(const std::string& path);

}  // namespace tavrin::platform
