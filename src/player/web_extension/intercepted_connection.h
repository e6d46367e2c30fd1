// Inside the web process the diagnostic dialog cannot be shown: a call to it
// unwinds as this exception instead, and the request being decided is
// refused. The pin pre-flight no longer calls it (it returns a verdict, and
// the window's process reports interception); this stays as a guard.
#pragma once

#include <string>

namespace tavrin::web_extension {

struct InterceptedConnection {
  std::string code;
};

}  // namespace tavrin::web_extension
