/*
 * Turns the arguments after the serve subcommand into a ServeOptions, starting from defaults and a
 * compiled-in fixtures folder. Options are read in one pass that stops at the first error. The
 * fault options are handled by ParseFaultOption, which fills a FaultOptions that becomes
 * options.fault only when both --fault and --fault-on are given. After the pass, paired options
 * are checked and the TLS identities built from the fixtures folder are resolved, so --fixtures
 * affects them wherever it appears on the command line.
 */
#include "serve_options.h"

#include "cli_args.h"

#ifndef TAVRIN_MIVORA_FIXTURES_DIR
// The build can define this path. The definition here applies only when it does not.
#define TAVRIN_MIVORA_FIXTURES_DIR "tools/mivora/fixtures"
#endif

namespace tavrin::mivora_server {

const char kServeUsage[] =
    "usage: mivora-server serve [options]\n"
    "  --address A          HTTPS address (default 127.0.0.1)\n"
    "  --port N             HTTPS port (default 443)\n"
    "  --http-port N        also serve plain HTTP on 127.0.0.1:N\n"
    "  --fixtures DIR       test certificate folder (default: the source tree's)\n"
    "  --identity NAME      mivora | rogue | other: serve that fixture certificate\n"
    "  --cert FILE          PEM certificate (a leaf, optionally followed by its chain)\n"
    "  --key FILE           PEM private key of --cert\n"
    "  --chain FILE         PEM certificates sent after the leaf\n"
    "  --issuer FILE        issuer pool for the pin list's chain (repeatable;\n"
    "                       default: fixture root-ca.crt and rogue-ca.crt)\n"
    "  --no-sni             do not serve other.crt to *.unpinned.example\n"
    "  --two-faced          the first TLS connection gets --identity, every later\n"
    "                       one the rogue fixture (no session resumption, one\n"
    "                       request per connection)\n"
    "  --later-cert FILE    with --two-faced: serve this PEM certificate (and\n"
    "  --later-key FILE     its key) to the later connections instead\n"
    "  --log FILE           append one JSON line per request\n"
    "  --version-answer T   body of the version endpoints\n"
    "  --version-status N   status of the version endpoints (default 200)\n"
    "  --pins-answer T      body of the pin list instead of the computed one\n"
    "  --updates-dir DIR    serve the update packages in DIR under /updates/\n"
    "  --runtime-installer FILE  serve FILE as the web engine's runtime installer\n"
    "  --delay-ms N         delay answers to paths under --delay-prefix\n"
    "  --delay-prefix P     (default /slow/)\n"
    "  --pages DIR          serve the files of DIR under /pages/\n"
    "  --ws-port N          WebSocket listener over TLS (meeting.crt) on N\n";
// The --fault options are listed by kFaultUsage.

namespace {

// With the folder "fx" and the name "rogue", this gives "fx/rogue.crt" and "fx/rogue.key" with no
// chain file.
TlsIdentity FixtureIdentity(const std::string& dir, const std::string& name) {
  return {dir + "/" + name + ".crt", dir + "/" + name + ".key", ""};
}

// The fields are optional so that the presence of --fault and --fault-on can be checked as a pair
// after parsing.
struct FaultOptions {
  std::optional<FaultKind> kind;
  std::optional<std::string> targets;
  FaultSettings settings;
};

// The --fault options; false when the name is none of them.
bool ParseFaultOption(const std::string& name, CliArgs& args, FaultOptions& fault) {
  if (name == "--fault") {
    const auto text = args.Value();
    // The kind is assigned inside the condition. An unknown fault name leaves the kind empty and
    // sets the error, which stops the loop.
    if (text && !(fault.kind = ParseFaultKind(*text))) args.error = "unknown fault " + *text;
  } else if (name == "--fault-on") {
    fault.targets = args.Value();
    // The targets are stored even when they fail to parse. The error set here makes
    // ParseServeOptions fail before they are used.
    if (fault.targets && !ParseFaultTargets(*fault.targets, fault.settings)) {
      args.error = "unknown --fault-on target in " + *fault.targets;
    }
  } else if (name == "--fault-wait-ms") {
    const auto text = args.Value();
    // The wait is limited to 0 through 600000 ms, so at most ten minutes. A missing value sets no
    // error here.
    const auto value = text ? ParseInteger(*text, 0, 600000) : std::nullopt;
    if (value) fault.settings.wait = std::chrono::milliseconds(*value);
    if (text && !value) args.error = "bad value for --fault-wait-ms: " + *text;
  } else {
    return false;
  }
  return true;
}

}  // namespace

Result<ServeOptions> ParseServeOptions(int argc, char** argv, int first) {
  ServeOptions options;
  options.fixturesDir = TAVRIN_MIVORA_FIXTURES_DIR;
  std::string identityName = "mivora";
  std::optional<std::string> cert, key, chain, laterCert, laterKey;
  FaultOptions fault;
  CliArgs args(argc, argv, first);
  // The name is captured before Value is called so that an error message can name the option. The
  // lambda returns an int within [low, high], or nothing when the value is missing or out of
  // range. Only an out-of-range value sets the error.
  auto integer = [&](long low, long high) -> std::optional<int> {
    const std::string name(args.Name());
    const auto text = args.Value();
    if (!text) return std::nullopt;
    const auto value = ParseInteger(*text, low, high);
    if (!value) args.error = "bad value for " + name + ": " + *text;
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
  };
  // The first error ends the loop, so options after a bad one are never read.
  for (; !args.Done() && args.error.empty(); args.Advance()) {
    const std::string name(args.Name());
    std::optional<std::string> text;
    std::optional<int> number;
    if (name == "--address") {
      if ((text = args.Value())) options.address = *text;
    } else if (name == "--port") {
      if ((number = integer(1, 65535))) options.port = *number;
    } else if (name == "--http-port") {
      if ((number = integer(1, 65535))) options.httpPort = *number;
    } else if (name == "--fixtures") {
      if ((text = args.Value())) options.fixturesDir = *text;
    } else if (name == "--identity") {
      if ((text = args.Value())) identityName = *text;
      // The identity name is checked only when a value was read. An unknown name stops parsing
      // with an error.
      if (text && identityName != "mivora" && identityName != "rogue" && identityName != "other") {
        args.error = "unknown identity " + identityName;
      }
    } else if (name == "--cert") {
      cert = args.Value();
    } else if (name == "--key") {
      key = args.Value();
    } else if (name == "--chain") {
      chain = args.Value();
    } else if (name == "--issuer") {
      // The option can be repeated. Giving it even once replaces the default pair of fixture
      // issuers entirely.
      if ((text = args.Value())) options.issuers.push_back(*text);
    } else if (name == "--no-sni") {
      options.unpinnedBySni = false;
    } else if (name == "--two-faced") {
      options.twoFaced = true;
    } else if (name == "--later-cert") {
      laterCert = args.Value();
    } else if (name == "--later-key") {
      laterKey = args.Value();
    } else if (name == "--log") {
      if ((text = args.Value())) options.logFile = *text;
    } else if (name == "--version-answer") {
      if ((text = args.Value())) options.versionAnswer = *text;
    } else if (name == "--version-status") {
      if ((number = integer(100, 599))) options.versionStatus = *number;
    } else if (name == "--pins-answer") {
      // This field is optional, so whether --pins-answer is present, rather than what it says,
      // decides whether the computed pin list is replaced.
      options.pinListAnswer = args.Value();
    } else if (name == "--runtime-installer") {
      if ((text = args.Value())) options.runtimeInstaller = *text;
    } else if (name == "--updates-dir") {
      if ((text = args.Value())) options.updatesDir = *text;
    } else if (name == "--delay-ms") {
      if ((number = integer(0, 600000))) options.delayMs = *number;
    } else if (name == "--pages") {
      if ((text = args.Value())) options.pagesDir = *text;
    } else if (name == "--ws-port") {
      if ((number = integer(1, 65535))) options.wsPort = *number;
    } else if (name == "--delay-prefix") {
      if ((text = args.Value())) options.delayPrefix = *text;
    } else if (!ParseFaultOption(name, args, fault)) {
      args.error = "unknown option " + name;
    }
  }
  // Every parse error is returned as kInvalidInput carrying the message built during the loop.
  if (!args.error.empty()) return MakeError(ErrorCode::kInvalidInput, args.error);
  if (fault.kind.has_value() != fault.targets.has_value()) {
    return MakeError(ErrorCode::kInvalidInput, "--fault and --fault-on go together");
  }
  // The parsed settings are copied first and the kind is stored into the copy, so the waits and
  // targets given by --fault-on are kept.
  if (fault.kind) {
    options.fault = fault.settings;
    options.fault->kind = *fault.kind;
  }
  if (cert.has_value() != key.has_value()) {
    return MakeError(ErrorCode::kInvalidInput, "--cert and --key go together");
  }
  // The fixture identity is set first, --cert then replaces it whole, and --chain finally
  // overrides the chain file of whichever one is in place. For example, "--identity rogue --chain
  // c.pem" serves rogue.crt followed by c.pem.
  options.identity = FixtureIdentity(options.fixturesDir, identityName);
  if (cert) options.identity = {*cert, *key, ""};
  if (chain) options.identity.chainFile = *chain;
  // The default issuers are filled in only after parsing, so they follow a --fixtures that comes
  // late on the command line.
  if (options.issuers.empty()) {
    options.issuers = {options.fixturesDir + "/root-ca.crt", options.fixturesDir + "/rogue-ca.crt"};
  }
  options.unpinnedIdentity = FixtureIdentity(options.fixturesDir, "other");
  options.rogueIdentity = FixtureIdentity(options.fixturesDir, "rogue");
  // This pairing is checked after the main identity has been built, but a failure still returns
  // before any options are handed back.
  if (laterCert.has_value() != laterKey.has_value()) {
    return MakeError(ErrorCode::kInvalidInput, "--later-cert and --later-key go together");
  }
  // The later connections of --two-faced are served rogueIdentity, so --later-cert replaces the
  // rogue fixture there.
  if (laterCert) options.rogueIdentity = {*laterCert, *laterKey, ""};
  // The WebSocket listener's identity always comes from the fixtures folder, and no option changes
  // it.
  options.wsIdentity = FixtureIdentity(options.fixturesDir, "meeting");
  return options;
}

}  // namespace tavrin::mivora_server
