// Registration of the program as the desktop's handler of its URL scheme for
// this user, with the application icon. What already holds what it should is
// left as it is; nothing is deleted.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavrin::platform {

struct SchemeRegistration {
  std::string scheme;          // "corvela"
  std::string description;     // the handler's name
  std::string executablePath;  // may be empty (then the handler holds an empty path)
  std::string iconName;        // the application icon's name
  // (pixel size, PNG file) pairs of the application icon.
  std::vector<std::pair<int, std::string>> iconFiles;
};

// 1 when the program is registered as the scheme's handler (now or already),
// 0 when it could not be. Making it the default handler and installing the
// icons are best effort; whatever the desktop has to refresh afterwards is
// started without waiting for it.
int RegisterUrlScheme(const SchemeRegistration& registration);

}  // namespace tavrin::platform
