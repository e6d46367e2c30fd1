/*
 * Starts the server binary named by TAVRIN_MIVORA_BIN as a child process on a loopback port, and
 * stops it again when the owning object is destroyed. The constructor forks and execs the server
 * with the fixtures folder and a fresh temporary log path. It then polls the port until the port
 * accepts a connection or the child exits, and ready reports which happened. The destructor sends
 * SIGTERM, reaps the child and deletes the log file.
 */
#include "mivora_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tavrin::testing {

namespace {

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string FixturesDir() {
  return TAVRIN_FIXTURES_DIR;
}
std::string SandboxLogPath() {
  return Env("TAVRIN_MIVORA_LOG");
}

ScopedMivoraServer::ScopedMivoraServer(int port, std::vector<std::string> extraArgs) {
  char log_template[] = "/tmp/mivora-server-log.XXXXXX";
  // mkstemp only reserves a unique name. The descriptor is closed at once, and the server writes
  // the file itself.
  const int log_fd = mkstemp(log_template);
  if (log_fd >= 0) close(log_fd);
  log_path_ = log_template;
  std::vector<std::string> args = {
      Env("TAVRIN_MIVORA_BIN"), "serve",      "--address",   "127.0.0.1", "--port",
      std::to_string(port),     "--fixtures", FixturesDir(), "--log",     log_path_};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  pid_ = fork();
  if (pid_ == 0) {
    // Its "listening" lines would only clutter the test's output.
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Exits with 127 when exec fails, using _exit so the child skips the parent's destructors and
    // stdio buffers.
    _exit(127);
  }
  // Tries up to 300 times, 20 ms apart (about six seconds). If fork failed, the loop is skipped.
  // An exited child sets pid_ to -1, so the destructor never signals a pid that has already been
  // reaped.
  for (int i = 0; i < 300 && pid_ > 0; ++i) {
    if (Accepts(port)) {
      ready_ = true;
      break;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ScopedMivoraServer::~ScopedMivoraServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unlink(log_path_.c_str());
}

}  // namespace tavrin::testing
