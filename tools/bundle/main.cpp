// Signs and checks bundles (one folder holding an installed player).
//   tavrin-bundle make <folder> --key <private key PEM> --name <name>
//                 --version <x.y.z> --launch <relative path>
//       writes <folder>/manifest.json and manifest.sig for the folder as it is
//   tavrin-bundle verify <folder> [--public-key <public key PEM>]
//       checks the folder against its manifest, with the key built into the
//       player unless another is named; prints name and version
// Exit status: 0 done, 1 refused or failed, 2 wrong arguments.
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/signatures.h"
#include "update/bundle_manifest.h"
#include "update/update_public_key.h"

namespace {

// Printed on stderr with exit status 2 when the command is unknown, ParseArguments refuses, or
// Make finds a required option missing.
constexpr char kUsage[] =
    "usage: tavrin-bundle make <folder> --key <private key PEM> --name <name> "
    "--version <x.y.z> --launch <relative path>\n"
    "       tavrin-bundle verify <folder> [--public-key <public key PEM>]\n";

// command and folder are argv[1] and argv[2]. options maps each option name to the argument right
// after it.
struct Arguments {
  std::string command;
  std::string folder;
  std::map<std::string, std::string> options;
};

// Reads option pairs from argv[3]. It refuses fewer than three arguments, a name not in allowed, a
// name with no value after it, and a name given twice. For example, "verify dir --public-key"
// fails because no argument follows the name. Required options are not checked here; Make checks
// them.
std::optional<Arguments> ParseArguments(int argc, char** argv,
                                        const std::vector<std::string>& allowed) {
  if (argc < 3) return std::nullopt;
  // The second argument is taken as the folder even when it starts with "--".
  Arguments args{argv[1], argv[2], {}};
  for (int i = 3; i < argc; i += 2) {
    const std::string name = argv[i];
    bool known = false;
    for (const auto& option : allowed) known = known || option == name;
    if (!known || i + 1 >= argc || args.options.contains(name)) return std::nullopt;
    args.options[name] = argv[i + 1];
  }
  return args;
}

// Reads the whole file as bytes and gives nothing only when it cannot be opened.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The private key is wiped from memory on every path.
class SecretText {
 public:
  // Takes the text by value and moves it in, so the caller's moved-from string no longer holds the
  // text.
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  ~SecretText() { tavrin::platform::WipeSecret(text_); }
  // Copying is deleted so this class never holds a second copy that its destructor would not wipe.
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  const std::string& get() const { return text_; }

 private:
  std::string text_;
};

// Returns 1 so callers can end with "return Fail(...)".
int Fail(const std::string& message) {
  std::cerr << "tavrin-bundle: " << message << "\n";
  return 1;
}

// The PEM text and the raw key are each wrapped in SecretText as soon as they exist. That way
// every later return, including the failures, runs WipeSecret on both.
int Make(const Arguments& args) {
  for (const char* required : {"--key", "--name", "--version", "--launch"}) {
    if (!args.options.contains(required)) {
      std::cerr << kUsage;
      return 2;
    }
  }
  const std::string& key_file = args.options.at("--key");
  auto pem_text = ReadFile(key_file);
  if (!pem_text) return Fail("cannot read " + key_file);
  const SecretText pem(std::move(*pem_text));
  auto raw_key = tavrin::platform::Ed25519PrivateKeyFromPem(pem.get());
  if (!raw_key) return Fail(key_file + ": " + raw_key.error().message);
  const SecretText key(std::move(*raw_key));
  // Signs the folder as it is now with the raw key; the reported count is the number of files in
  // the returned manifest.
  auto manifest =
      tavrin::SignBundleFolder(args.folder, args.options.at("--name"), args.options.at("--version"),
                               args.options.at("--launch"), key.get());
  if (!manifest) return Fail(manifest.error().message);
  std::cout << "signed " << manifest->name << " " << manifest->version << ": "
            << manifest->files.size() << " files\n";
  return 0;
}

int Verify(const Arguments& args) {
  // The built-in key is used unless --public-key is given. A named key that cannot be read or
  // parsed fails with status 1 rather than falling back to the built-in one.
  std::string public_key = tavrin::UpdatePublicKey();
  if (const auto named = args.options.find("--public-key"); named != args.options.end()) {
    auto pem = ReadFile(named->second);
    if (!pem) return Fail("cannot read " + named->second);
    auto raw = tavrin::platform::Ed25519PublicKeyFromPem(*pem);
    if (!raw) return Fail(named->second + ": " + raw.error().message);
    public_key = *raw;
  }
  auto manifest = tavrin::VerifyBundleFolder(args.folder, public_key);
  if (!manifest) return Fail(args.folder + ": " + manifest.error().message);
  std::cout << manifest->name << " " << manifest->version << ": " << manifest->files.size()
            << " files verified\n";
  return 0;
}

}  // namespace

// The command decides which options ParseArguments accepts. Anything else, or a refusal, prints
// the usage and exits with 2.
int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  std::optional<Arguments> args;
  if (command == "make") {
    args = ParseArguments(argc, argv, {"--key", "--name", "--version", "--launch"});
    if (args) return Make(*args);
  } else if (command == "verify") {
    args = ParseArguments(argc, argv, {"--public-key"});
    if (args) return Verify(*args);
  }
  std::cerr << kUsage;
  return 2;
}
