// Deciding whether a downloaded program may be installed, and how, from the
// signatures of the installed player and of the download.
#pragma once

#include <string>

#include "common/result.h"
#include "platform/code_signature.h"

namespace tavrin {

// A program file as its signature check and version resource describe it.
struct SignedProgram {
  Result<platform::CodeSigner> signer = MakeError(ErrorCode::kRefused, "not checked");
  std::string originalName;  // empty when the program has no version resource
};

enum class SignedDownloadUse {
  kReplaceProgram,  // the same program: it takes the installed one's place
  kRunInstaller,    // another program of the same publisher: it is started
};

// Both signatures must have verified, and the download must come from the
// installed player's publisher: the same subject AND the same public key, so
// that a renewed certificate for the publisher's key passes while the same
// name under another key (or any other signer) does not. An installed player
// without an original file name cannot be matched and is never updated; a
// download whose name differs from it (or has none) is an installer.
Result<SignedDownloadUse> ChooseSignedDownloadUse(const SignedProgram& installed,
                                                  const SignedProgram& download);

}  // namespace tavrin
