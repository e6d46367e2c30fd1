/*
 * Runs the hold mode. RunHold reads its options, turns SIGTERM and SIGINT into a readable signalfd
 * and polls that descriptor beside an IPv4 listener. Each accepted connection is either kept open
 * untouched until shutdown or read once and then dropped.
 */
#include "fault_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli_args.h"
#include "platform/linux/unique_fd.h"

namespace tavrin::mivora_server {

const char kHoldUsage[] =
    "usage: mivora-server hold --mode silent|tls-break [--address A] [--port N]\n"
    "  silent     accept connections and never answer\n"
    "  tls-break  hang up after the first bytes of the TLS handshake\n";

using platform::UniqueFd;

namespace {

// Returns an invalid descriptor if any step fails. The address must be a numeric IPv4 address,
// since inet_pton does not resolve names.
UniqueFd ListenOn(const std::string& address, int port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return fd;
  const int on = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
      bind(fd.get(), reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
      listen(fd.get(), 64) != 0) {
    return UniqueFd();
  }
  return fd;
}

// Reads what the client sends first (its handshake opening), waiting briefly.
void ReadOpening(int fd) {
  pollfd readable{fd, POLLIN, 0};
  // Waits at most 2 s and reads one buffer of up to 4 KiB; whatever arrives is discarded.
  if (poll(&readable, 1, 2000) > 0) {
    char buffer[4096];
    [[maybe_unused]] const ssize_t ignored = read(fd, buffer, sizeof buffer);
  }
}

}  // namespace

int RunHold(int argc, char** argv, int first) {
  std::string mode, address = "127.0.0.1";
  int port = 443;
  CliArgs args(argc, argv, first);
  for (; !args.Done() && args.error.empty(); args.Advance()) {
    const std::string name(args.Name());
    if (name == "--mode") {
      mode = args.Value().value_or("");
    } else if (name == "--address") {
      address = args.Value().value_or("");
    } else if (name == "--port") {
      const auto text = args.Value();
      // The port must parse within 1..65535; a bad value records an error, which ends the loop.
      const auto value = text ? ParseInteger(*text, 1, 65535) : std::nullopt;
      if (value) port = static_cast<int>(*value);
      if (text && !value) args.error = "bad value for --port: " + *text;
    } else {
      args.error = "unknown option " + name;
    }
  }
  if (args.error.empty() && mode != "silent" && mode != "tls-break") {
    args.error = "--mode must be silent or tls-break";
  }
  if (!args.error.empty()) {
    std::cerr << "mivora-server: " << args.error << "\n" << kHoldUsage;
    return 2;
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Blocked before signalfd is made, so the signals are queued for the descriptor instead of
  // ending the process.
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  UniqueFd stop(signalfd(-1, &stopSignals, SFD_CLOEXEC));
  UniqueFd listener = ListenOn(address, port);
  if (stop.get() < 0 || listener.get() < 0) {
    std::cerr << "mivora-server: cannot listen on " << address << ":" << port << "\n";
    return 1;
  }
  std::cerr << "mivora-server: holding " << address << ":" << port << " (" << mode << ")\n";

  std::vector<UniqueFd> held;  // silent mode keeps every connection open until the end
  for (;;) {
    pollfd watched[2] = {{stop.get(), POLLIN, 0}, {listener.get(), POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) continue;
    // The stop descriptor is checked first, so a stop wins over a pending connection; a failed
    // poll is simply retried.
    if (watched[0].revents != 0) break;
    if (watched[1].revents == 0) continue;
    UniqueFd client(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    if (mode == "silent") {
      // Each held descriptor stays open until RunHold returns and the vector closes them all.
      held.push_back(std::move(client));
    } else {
      // Blocks the accept loop for up to 2 s, so tls-break handles one connection at a time.
      ReadOpening(client.get());  // then the connection closes mid-handshake
    }
  }
  std::cerr << "mivora-server: stopped\n";
  return 0;
}

}  // namespace tavrin::mivora_server
