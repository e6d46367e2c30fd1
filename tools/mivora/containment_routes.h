// Answers that let tests play a hostile page against the player: a redirect
// to any address, a file offered as a download, and static test pages served
// from a folder, so a page can come from any of the platform's names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mivora_routes.h"

namespace tavrin::mivora_server {

// /redirect?to=URL[&status=N]: answers N (default 302) with Location URL
// (percent-decoded), for any method.
inline constexpr std::string_view kRedirectAnywherePath = "/redirect";
// /attachment: a small text file with "Content-Disposition: attachment".
inline constexpr std::string_view kAttachmentPath = "/attachment";
inline constexpr std::string_view kAttachmentBody = "TAVRIN-ATTACHMENT-PAYLOAD\n";
// /pages/NAME: the file NAME of the pages folder (letters, digits, - _ .),
// with the answer headers listed in NAME.headers ("Name: value" lines).
inline constexpr std::string_view kTestPagesPrefix = "/pages/";

// The answer for one of the paths above, or nothing for any other request
// (a /redirect without "to" is the platform's own redirect).
std::optional<MivoraAnswer> ContainmentAnswer(const MivoraRequest& request,
                                              const std::string& pagesDir);

}  // namespace tavrin::mivora_server
