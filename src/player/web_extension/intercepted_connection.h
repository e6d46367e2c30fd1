// Inside the web process the diagnostic dialog cannot be shown: the pin code's
// call to it (a primary-domain host with a chain outside its pins) unwinds as
// this exception instead, and the extension reports the host to the window's
// process, which shows the dialog.
#pragma once

#include <string>

namespace tavrin::web_extension {

struct InterceptedConnection {
  std::string code;
};

}  // namespace tavrin::web_extension
