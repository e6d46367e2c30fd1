#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/engine_tls_checks.h"
#include "platform/windows/engine_pin_checks.h"
#include "platform/windows/text_conversion.h"

namespace tavrin::platform {

// On Windows the engine never connects to a pinned host itself: the web host
// answers those requests over the program's own transport and asks here
// whether each chain meets the pins. There is no module to load and no
// socket; the callbacks are the service.
struct EngineTlsChecks::Impl {
  Callbacks callbacks;
};

namespace {

struct ActiveChecks {
  std::mutex lock;
  const EngineTlsChecks::Callbacks* callbacks = nullptr;
};

ActiveChecks& Active() {
  static ActiveChecks active;
  return active;
}

}  // namespace

bool EngineChainMeetsPins(const std::string& host, std::uint16_t port,
                          const std::vector<std::string>& chainPins) {
  ActiveChecks& active = Active();
  std::lock_guard guard(active.lock);
  if (!active.callbacks || !active.callbacks->chainMeetsPins) return false;
  if (active.callbacks->chainMeetsPins(host, port, chainPins)) return true;
  if (active.callbacks->onChainRefused) active.callbacks->onChainRefused(host);
  return false;
}

EngineTlsChecks::EngineTlsChecks(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

EngineTlsChecks::~EngineTlsChecks() {
  ActiveChecks& active = Active();
  std::lock_guard guard(active.lock);
  if (active.callbacks == &impl_->callbacks) active.callbacks = nullptr;
}

Result<std::unique_ptr<EngineTlsChecks>> EngineTlsChecks::Start(const std::string& /*moduleFolder*/,
                                                                Callbacks callbacks) {
  auto impl = std::make_unique<Impl>();
  impl->callbacks = std::move(callbacks);
  std::unique_ptr<EngineTlsChecks> checks(new EngineTlsChecks(std::move(impl)));
  ActiveChecks& active = Active();
  std::lock_guard guard(active.lock);
  if (active.callbacks) return Error{ErrorCode::kInUse, "the engine's pin checks already run"};
  active.callbacks = &checks->impl_->callbacks;
  return checks;
}

std::vector<std::string> EnvironmentOutsideEngine() {
  std::vector<std::string> environment;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return environment;
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    // Entries of the form "=C:=C:\..." are the shell's drive folders.
    if (entry[0] != L'=') environment.push_back(Utf8FromWide(entry));
  }
  FreeEnvironmentStringsW(block);
  return environment;
}

}  // namespace tavrin::platform
