/*
 * Decides from the two signature checks whether a download replaces the installed program, is
 * started as an installer, or is refused.
 */
#include "update/signed_download.h"

namespace tavrin {

Result<SignedDownloadUse> ChooseSignedDownloadUse(const SignedProgram& installed,
                                                  const SignedProgram& download) {
  // Each failed check keeps its own error code; the message gets a prefix naming which program
  // failed.
  if (!installed.signer) {
    return MakeError(installed.signer.error().code,
                     "the installed player's signature: " + installed.signer.error().message);
  }
  if (!download.signer) {
    return MakeError(download.signer.error().code,
                     "the download's signature: " + download.signer.error().message);
  }
  if (download.signer->subject != installed.signer->subject) {
    return MakeError(ErrorCode::kSignature, "the download is signed by " +
                                                download.signer->subject + ", not by " +
                                                installed.signer->subject);
  }
  if (download.signer->publicKey != installed.signer->publicKey) {
    return MakeError(ErrorCode::kSignature,
                     "the download is signed with another key than the installed player");
  }
  if (installed.originalName.empty()) {
    return MakeError(ErrorCode::kRefused, "the installed player has no original file name");
  }
  // A download with no original name differs from any non-empty installed name. So it runs as an
  // installer rather than replacing the program.
  if (download.originalName != installed.originalName) return SignedDownloadUse::kRunInstaller;
  return SignedDownloadUse::kReplaceProgram;
}

}  // namespace tavrin
