// `mivora-server mint`: builds a launch link as the platform's web pages do.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::mivora_server {

// Percent-encodes every byte but ASCII letters, digits and - . _ ~ with
// upper-case hex digits, as a browser's component encoding does.
std::string BrowserEncode(std::string_view text);

int RunMint(int argc, char** argv, int first);

extern const char kMintUsage[];

}  // namespace tavrin::mivora_server
