/*
 * Runs the probe program as a child process with its stdin, stdout and stderr on pipes, and turns
 * its stdout into lines that tests wait for. ReadSome polls both output pipes, keeps stderr as raw
 * text and splits stdout into lines_. WaitFor scans those lines and marks each one it returns in
 * returned_, so that no line matches twice. Finish closes stdin and then reaps the probe through
 * WaitForExit, which kills it at the deadline; the destructor kills a probe whose exit code was
 * never recorded.
 */
#include "webview_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace tavrin::testing {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// In the child, only non-negative descriptors replace 0 to 2; the O_CLOEXEC pipe ends close at
// execv, while their dup2 copies stay open. A failed execv ends the child with 127.
pid_t Spawn(const std::vector<std::string>& args, int in, int out, int err) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Reads until end of file or an error; on a non-blocking pipe an empty pipe fails the read, so the
// loop returns with what was already there.
void DrainInto(int fd, std::string& out) {
  char buffer[4096];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

ProbeProcess::ProbeProcess(std::vector<std::string> args) {
  // A probe that ended on its own (as the interception report ends it) must
  // fail the test that writes to it, not end the test program.
  signal(SIGPIPE, SIG_IGN);
  // args[0] becomes argv[0], which execv runs as the program.
  args.insert(args.begin(), ProbePath());
  int in[2], out[2], err[2];
  // On failure pid_ and all descriptors stay -1, so Send, ReadSome and WaitForExit do nothing.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return;
  }
  pid_ = Spawn(args, in[0], out[1], err[1]);
  // Without closing the parent's copies of the child's ends, stdout would never reach end of file,
  // and closing in_ would not end the probe's input.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  // Non-blocking, so that DrainInto stops at an empty pipe instead of waiting for the probe.
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
}

ProbeProcess::~ProbeProcess() {
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {in_, out_, err_}) {
    if (fd >= 0) close(fd);
  }
}

void ProbeProcess::Send(const std::string& command) {
  if (in_ < 0) return;
  const std::string line = command + "\n";
  ssize_t written = write(in_, line.data(), line.size());
  (void)written;
}

bool ProbeProcess::ReadSome(std::chrono::milliseconds limit) {
  if (out_ < 0) return false;
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  // A timeout or a poll error counts as still running. The method returns false only once stdout
  // has ended or failed, which leaves out_ at -1.
  if (poll(fds, 2, static_cast<int>(limit.count())) <= 0) return true;
  if (fds[1].revents != 0) DrainInto(err_, stderr_);
  if (fds[0].revents == 0) return true;
  char buffer[4096];
  const ssize_t n = read(out_, buffer, sizeof buffer);
  if (n <= 0) {
    close(out_);
    out_ = -1;
    return false;
  }
  pending_.append(buffer, static_cast<std::size_t>(n));
  // A partial line waits in pending_ for its newline: reading "a\nb" gives the line "a" and leaves
  // "b" pending.
  std::size_t end;
  while ((end = pending_.find('\n')) != std::string::npos) {
    lines_.push_back(pending_.substr(0, end));
    pending_.erase(0, end + 1);
  }
  return true;
}

std::optional<std::string> ProbeProcess::WaitFor(
    const std::function<bool(const std::string&)>& test, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // New lines get false, so each line is returned at most once across calls.
    returned_.resize(lines_.size(), false);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (!returned_[i] && test(lines_[i])) {
        returned_[i] = true;
        return lines_[i];
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    const std::size_t known = lines_.size();
    // Waits at most 200 ms per turn so the deadline is checked. The wait ends early when stdout is
    // closed and the last read added no lines.
    if (!ReadSome(std::min(left, std::chrono::milliseconds(200))) && lines_.size() == known) {
      return std::nullopt;
    }
  }
}

std::optional<std::string> ProbeProcess::WaitForPrefix(const std::string& prefix,
                                                       std::chrono::milliseconds limit) {
  return WaitFor([&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; }, limit);
}

std::optional<int> ProbeProcess::Finish(std::chrono::milliseconds limit) {
  if (in_ >= 0) {
    close(in_);
    in_ = -1;
  }
  return WaitForExit(limit);
}

std::optional<int> ProbeProcess::WaitForExit(std::chrono::milliseconds limit) {
  if (exit_code_) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    ReadSome(std::chrono::milliseconds(50));
    if (err_ >= 0) DrainInto(err_, stderr_);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      if (out_ >= 0) DrainInto(out_, pending_);
      if (err_ >= 0) DrainInto(err_, stderr_);
      // A death by signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      // pid_ of -1 ends the loop and keeps the destructor from killing the probe again.
      exit_code_ = std::nullopt;
      pid_ = -1;
      return std::nullopt;
    }
  }
  return exit_code_;
}

std::string SandboxLog() {
  return Env("TAVRIN_MIVORA_LOG");
}

std::vector<nlohmann::json> RequestsFor(const std::vector<nlohmann::json>& log,
                                        const std::string& text) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& entry : log) {
    const std::string target =
        entry.value("path", std::string()) + "?" + entry.value("query", std::string());
    if (target.find(text) != std::string::npos) found.push_back(entry);
  }
  return found;
}

std::string ProbePath() {
  return TAVRIN_WEBVIEW_PROBE;
}
std::string PagePath(const std::string& name) {
  return std::string(TAVRIN_WEBVIEW_PAGES) + "/" + name;
}

std::string TemporaryFolder() {
  char folder[] = "/tmp/tavrin-webview.XXXXXX";
  // mkdtemp fills in the X's in place; if it fails, the shared /tmp is returned instead.
  return mkdtemp(folder) != nullptr ? folder : "/tmp";
}

}  // namespace tavrin::testing
