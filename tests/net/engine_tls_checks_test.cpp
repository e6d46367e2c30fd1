#include "platform/engine_tls_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/engine_tls_protocol.h"
#include "platform/linux/unique_fd.h"

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

constexpr char kPin[] = "En2RJ/Gd1Nty0C7LCfylRlbuRKoWusFPZS0UFZk6ZoE=";

// One line to the socket, the answer line back (empty when there is none).
std::string Ask(const std::string& socketPath, const std::string& line) {
  const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return {};
  if (write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
  shutdown(fd.get(), SHUT_WR);
  std::string answer;
  char buffer[64];
  for (ssize_t got; (got = read(fd.get(), buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  return answer;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "(unset)";
}

// The answering service as the engine's module meets it: the environment it
// hands the engine, the answers, the reports, and what other programs get.
TEST(EngineTlsChecks, AnswersFromTheCallbackAndReportsOnlyRefusedChains) {
  const fs::path folder =
      fs::temp_directory_path() / ("tavrin-tls-test-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "libtavrin-tls-pins.so") << "module";
  setenv("GIO_EXTRA_MODULES", "/the/users/modules", 1);
  unsetenv("GIO_USE_TLS");

  std::mutex lock;
  std::vector<std::string> asked;
  std::vector<std::string> reported;
  EngineTlsChecks::Callbacks callbacks;
  callbacks.chainMeetsPins = [&](const std::string& host, std::uint16_t port,
                                 const std::vector<std::string>& pins) {
    const std::lock_guard hold(lock);
    asked.push_back(host + ":" + std::to_string(port) + " " + std::to_string(pins.size()));
    return host == "good.example";
  };
  callbacks.onChainRefused = [&](const std::string& host) {
    const std::lock_guard hold(lock);
    reported.push_back(host);
  };

  EXPECT_FALSE(EngineTlsChecks::Start((folder / "elsewhere").string(), callbacks));
  auto started = EngineTlsChecks::Start(folder.string(), callbacks);
  ASSERT_TRUE(started) << started.error().message;
  EXPECT_EQ(Env("GIO_USE_TLS"), engine_tls::kBackendName);
  EXPECT_EQ(Env("GIO_EXTRA_MODULES"), folder.string() + ":/the/users/modules");
  const std::string socketPath = Env(engine_tls::kSocketVariable);
  struct stat info {};
  ASSERT_EQ(stat(fs::path(socketPath).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  EXPECT_EQ(Ask(socketPath, "good.example 443 " + std::string(kPin) + "\n"), "pass\n");
  EXPECT_EQ(Ask(socketPath, "bad.example 8443 " + std::string(kPin) + "\n"), "refuse\n");
  // Malformed or cut short: refused, never asked, never reported.
  EXPECT_EQ(Ask(socketPath, "good.example 443 bad!pin\n"), "refuse\n");
  EXPECT_EQ(Ask(socketPath, "good.example 443"), "refuse\n");
  {
    const std::lock_guard hold(lock);
    EXPECT_THAT(asked, ElementsAre("good.example:443 1", "bad.example:8443 1"));
    EXPECT_THAT(reported, ElementsAre("bad.example"));
  }

  // Other programs get the environment as it was.
  const std::vector<std::string> outside = EnvironmentOutsideEngine();
  EXPECT_THAT(outside, Contains("GIO_EXTRA_MODULES=/the/users/modules"));
  for (const std::string& entry : outside) {
    EXPECT_EQ(entry.rfind("GIO_USE_TLS=", 0), std::string::npos) << entry;
    EXPECT_EQ(entry.rfind(std::string(engine_tls::kSocketVariable) + "=", 0), std::string::npos);
  }

  // Stopped: nothing answers any more, so the module refuses.
  (*started).reset();
  EXPECT_EQ(Ask(socketPath, "good.example 443 " + std::string(kPin) + "\n"), "");
  EXPECT_FALSE(fs::exists(fs::path(socketPath).parent_path()));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tavrin::platform
