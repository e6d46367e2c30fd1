// The program's side of the pin checks in the web engine's own TLS
// handshakes. The engine's network process loads our TLS module, which lets
// the system verify each chain as before and then asks this service whether
// the chain's keys meet the pins for its host; the handshake goes on only
// when the answer is yes. The decision and the pin table stay in the
// program, so pins learned after the engine started count too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace tavrin::platform {

class EngineTlsChecks {
 public:
  struct Callbacks {
    // Whether a chain the system verified for host:port meets the pins in
    // force (chainPins: Base64 SHA-256 of each key, leaf first). Called on
    // the service's own thread.
    std::function<bool(const std::string& host, std::uint16_t port,
                       const std::vector<std::string>& chainPins)>
        chainMeetsPins;
    // A verified chain outside the pins was refused: the connection is
    // being intercepted. Called on the service's own thread.
    std::function<void(const std::string& host)> onChainRefused;
  };

  // Starts answering on a socket in a private folder and points this
  // process's environment at it and at the module in moduleFolder, so that
  // every engine process started from now on checks its chains here. Call
  // before the engine starts any process. Fails when the module is not in
  // moduleFolder or the socket cannot be made.
  static Result<std::unique_ptr<EngineTlsChecks>> Start(const std::string& moduleFolder,
                                                        Callbacks callbacks);

  // Stops answering and removes the socket; the module then refuses every
  // chain.
  ~EngineTlsChecks();
  EngineTlsChecks(const EngineTlsChecks&) = delete;
  EngineTlsChecks& operator=(const EngineTlsChecks&) = delete;

  struct Impl;

 private:
  explicit EngineTlsChecks(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// This process's environment as it was before Start pointed it at the
// engine's checks ("NAME=value" each), for programs that are not the
// engine's (a browser opened for a download, the helpers): they must neither
// load our module nor ask a program that may be gone by then.
std::vector<std::string> EnvironmentOutsideEngine();

}  // namespace tavrin::platform
