/*
 * Polices the web engine's TLS handshakes from this process: Start makes a private folder, listens
 * on a Unix socket in it and runs a thread that answers one question at a time through the
 * chainMeetsPins callback. It then sets environment variables that make processes started later
 * load the TLS module from moduleFolder and find the socket, after saving the earlier values so
 * EnvironmentOutsideEngine can hand other programs the original environment. Destroying the object
 * stops the thread through a pipe, then removes the socket and folder.
 */
#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/engine_tls_checks.h"
#include "platform/linux/engine_tls_protocol.h"
#include "platform/linux/install_layout_linux.h"
#include "platform/linux/unique_fd.h"

namespace tavrin::platform {

namespace {

// A module that does not answer in this time is given up on by the module;
// one that does not ask in it is dropped here, so one stalled process cannot
// hold up the others' handshakes.
constexpr int kPeerTimeoutSeconds = 5;

// XDG_RUNTIME_DIR is used only when it is absolute and an existing directory; otherwise /tmp.
std::string RuntimeBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  if (runtime != nullptr && *runtime == '/' && std::filesystem::is_directory(runtime, error)) {
    return runtime;
  }
  return "/tmp";
}

// Each read and send on a peer waits at most five seconds.
void SetTimeouts(int fd) {
  const timeval limit = {kPeerTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Only processes of this user may ask; the folder already keeps others out.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Reads until a newline arrives, the size limit is reached, or the peer stops; returns the text up
// to and including the first newline, so "a 1\nxyz" gives "a 1\n". Timeout, end of stream or an
// overlong line gives an empty string.
std::string ReadLine(int fd) {
  std::string line;
  char buffer[512];
  while (line.size() < engine_tls::kMaxLineBytes && line.find('\n') == std::string::npos) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t end = line.find('\n');
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

// MSG_NOSIGNAL makes a closed peer an error instead of SIGPIPE; any error ends the write silently.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// The three variables Start overwrites.
constexpr const char* kEngineVariables[] = {"GIO_EXTRA_MODULES", "GIO_USE_TLS",
                                            engine_tls::kSocketVariable};

// The values Start replaced, kept for the programs that are not the engine's.
struct OutsideValues {
  // The lock orders the save in Start against concurrent calls to EnvironmentOutsideEngine.
  std::mutex lock;
  bool saved = false;
  std::optional<std::string> values[std::size(kEngineVariables)];
};
OutsideValues& Outside() {
  static OutsideValues outside;
  return outside;
}

// Only the first call records, so a later Start does not save the values an earlier Start set.
void SaveOutsideValues() {
  OutsideValues& outside = Outside();
  const std::lock_guard hold(outside.lock);
  if (outside.saved) return;
  outside.saved = true;
  for (std::size_t i = 0; i < std::size(kEngineVariables); ++i) {
    if (const char* value = std::getenv(kEngineVariables[i])) outside.values[i] = value;
  }
}

}  // namespace

// Before Start this is the environment unchanged. After it, our three variables are dropped and
// each is added back with its saved value; one that was unset before stays out.
std::vector<std::string> EnvironmentOutsideEngine() {
  OutsideValues& outside = Outside();
  const std::lock_guard hold(outside.lock);
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool ours = false;
    for (const char* variable : kEngineVariables) ours = ours || name == variable;
    if (!outside.saved || !ours) environment.emplace_back(text);
  }
  if (!outside.saved) return environment;
  for (std::size_t i = 0; i < std::size(kEngineVariables); ++i) {
    if (outside.values[i]) environment.push_back(kEngineVariables[i] + ("=" + *outside.values[i]));
  }
  return environment;
}

struct EngineTlsChecks::Impl {
  Callbacks callbacks;
  std::string folder;
  std::string socketPath;
  UniqueFd listener;
  UniqueFd stopRead;
  UniqueFd stopWrite;
  std::thread thread;

  // Writing a byte to the stop pipe wakes the poll in Run, which returns; the thread is joined
  // before the socket and folder are removed, and the retry covers writes interrupted by a signal.
  ~Impl() {
    if (thread.joinable()) {
      const char stop = 1;
      while (write(stopWrite.get(), &stop, 1) < 0 && errno == EINTR) {
      }
      thread.join();
    }
    if (!socketPath.empty()) unlink(socketPath.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
  }

  // One question, one answer; the report follows the answer, so that the
  // refused handshake ends without waiting for it.
  void Answer(int fd) {
    // Connections from another user get no answer and are just closed.
    if (!PeerIsThisUser(fd)) return;
    SetTimeouts(fd);
    const std::optional<engine_tls::ChainQuestion> question =
        engine_tls::ParseQuestion(ReadLine(fd));
    bool passes = false;
    // An unparsable question or a missing callback leaves `passes` false, so the answer is a
    // refusal.
    if (question && callbacks.chainMeetsPins) {
      passes = callbacks.chainMeetsPins(question->host, question->port, question->pins);
    }
    WriteAll(fd, std::string(passes ? engine_tls::kPasses : engine_tls::kRefused) + "\n");
    // The refusal report comes after the answer, so a slow callback does not delay the handshake's
    // end.
    if (question && !passes && callbacks.onChainRefused) callbacks.onChainRefused(question->host);
  }

  void Run() {
    pollfd waits[2] = {{listener.get(), POLLIN, 0}, {stopRead.get(), POLLIN, 0}};
    for (;;) {
      // A poll error other than an interruption ends the thread; a readable stop pipe also ends
      // it.
      if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (waits[1].revents != 0) return;
      if ((waits[0].revents & POLLIN) == 0) continue;
      // Connections are served one after another; each peer is closed when `peer` leaves scope at
      // the end of the iteration.
      const UniqueFd peer(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (peer.get() < 0) continue;
      try {
        Answer(peer.get());
      } catch (...) {
        // An answer that failed is a refusal: the module reads no "pass".
      }
    }
  }
};

EngineTlsChecks::EngineTlsChecks(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EngineTlsChecks::~EngineTlsChecks() = default;

Result<std::unique_ptr<EngineTlsChecks>> EngineTlsChecks::Start(const std::string& moduleFolder,
                                                                Callbacks callbacks) {
  const std::string module = moduleFolder + "/" + std::string(install_layout::kTlsModuleFile);
  std::error_code error;
  if (moduleFolder.empty() || !std::filesystem::is_regular_file(module, error)) {
    return MakeError(ErrorCode::kNotFound, "TLS module " + module + " missing");
  }

  // From here on, an early return destroys `impl`, which removes whatever folder and socket were
  // already made.
  auto impl = std::make_unique<Impl>();
  impl->callbacks = std::move(callbacks);
  // mkdtemp replaces the XXXXXX with a unique suffix in place.
  std::string pattern = RuntimeBase() + "/tavrin-tls-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    return MakeError(ErrorCode::kIo, "cannot make a folder for the TLS checks: " +
                                         std::string(std::strerror(errno)));
  }
  impl->folder = pattern;  // mkdtemp makes it 0700
  impl->socketPath = impl->folder + "/pins";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL. Clearing socketPath keeps the destructor from
  // unlinking a path that was never bound, while the folder is still removed.
  if (impl->socketPath.size() >= sizeof address.sun_path) {
    impl->socketPath.clear();
    return MakeError(ErrorCode::kInvalidInput, "socket path too long: " + impl->folder);
  }
  std::memcpy(address.sun_path, impl->socketPath.c_str(), impl->socketPath.size() + 1);
  impl->listener = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int stop[2];
  if (impl->listener.get() < 0 ||
      bind(impl->listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
          0 ||
      listen(impl->listener.get(), 64) != 0 || pipe2(stop, O_CLOEXEC) != 0) {
    return MakeError(ErrorCode::kIo,
                     "cannot listen for the TLS checks: " + std::string(std::strerror(errno)));
  }
  impl->stopRead = UniqueFd(stop[0]);
  impl->stopWrite = UniqueFd(stop[1]);
  // The thread keeps a raw pointer; the Impl destructor joins it before any member goes away.
  Impl* running = impl.get();
  impl->thread = std::thread([running] { running->Run(); });

  // Saved before the setenv calls below, so the recorded values are the ones that were there
  // before Start.
  SaveOutsideValues();
  // This process keeps the system's backend: it is chosen now, before the
  // variables below name one that only the engine's processes load.
  g_tls_backend_get_default();
  // Our folder goes first; modules the user named still load.
  std::string modules = moduleFolder;
  // The user's own module path is kept after ours instead of being replaced.
  if (const char* extra = std::getenv("GIO_EXTRA_MODULES"); extra != nullptr && *extra != '\0') {
    modules += ":" + std::string(extra);
  }
  setenv("GIO_EXTRA_MODULES", modules.c_str(), 1);
  setenv("GIO_USE_TLS", engine_tls::kBackendName, 1);
  setenv(engine_tls::kSocketVariable, impl->socketPath.c_str(), 1);
  return std::unique_ptr<EngineTlsChecks>(new EngineTlsChecks(std::move(impl)));
}

}  // namespace tavrin::platform
