// mivora-server: a local stand-in for the Mivora platform, for tests.
//   mivora-server serve [options]   HTTPS (and optionally HTTP) server
//   mivora-server mint [options]    prints a launch link
//   mivora-server hold [options]    a listener that breaks connections
#include <cstring>
#include <iostream>

#include "fault_listener.h"
#include "http_server.h"
#include "mint.h"
#include "serve_options.h"

int main(int argc, char** argv) {
  using namespace tavrin::mivora_server;
  if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) {
    const auto options = ParseServeOptions(argc, argv, 2);
    if (!options) {
      std::cerr << "mivora-server: " << options.error().message << "\n"
                << kServeUsage << kFaultUsage;
      return 2;
    }
    return RunServe(*options);
  }
  if (argc >= 2 && std::strcmp(argv[1], "mint") == 0) return RunMint(argc, argv, 2);
  if (argc >= 2 && std::strcmp(argv[1], "hold") == 0) return RunHold(argc, argv, 2);
  std::cerr << kServeUsage << kFaultUsage << kMintUsage << kHoldUsage;
  return 2;
}
