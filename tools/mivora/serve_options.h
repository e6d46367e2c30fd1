// Options of `mivora-server serve`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "fault_answers.h"
#include "tls_identity.h"

namespace tavrin::mivora_server {

struct ServeOptions {
  std::string address = "127.0.0.1";
  int port = 443;
  int httpPort = 0;  // plain HTTP on the loopback address; 0 = none
  std::string fixturesDir;
  TlsIdentity identity;              // the certificate served on `port`
  std::vector<std::string> issuers;  // issuer pool for completing the pinned chain
  bool unpinnedBySni = true;         // serve other.crt to *.unpinned.example
  TlsIdentity unpinnedIdentity;
  // An interceptor that lets the first TLS connection through to the
  // genuine identity and answers every later one with the rogue fixture.
  bool twoFaced = false;
  TlsIdentity rogueIdentity;
  std::string logFile;
  std::string versionAnswer = R"({"version":"4.15.0","is_required":0,"link":""})";
  int versionStatus = 200;
  std::optional<std::string> pinListAnswer;  // replaces the computed pin list
  std::string pagesDir;                      // static test pages under /pages/
  int wsPort = 0;                            // WebSocket listener (TLS) on `address`; 0 = none
  TlsIdentity wsIdentity;
  std::string updatesDir;        // packages served under /updates/
  std::string runtimeInstaller;  // the web engine's runtime installer to serve
  int delayMs = 0;
  std::string delayPrefix = "/slow/";
  std::optional<FaultSettings> fault;  // broken answers on chosen endpoints
};

// Reads the options after "serve"; kInvalidInput names a bad option.
Result<ServeOptions> ParseServeOptions(int argc, char** argv, int first);

extern const char kServeUsage[];

}  // namespace tavrin::mivora_server
