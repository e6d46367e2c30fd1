#include "app/runtime_provisioning.h"

namespace tavrin {

// The web engine is a system library the program is linked against, installed
// with it by the package manager: a running program has it. There is nothing
// to find, download or install.
bool EnsureWebViewRuntime() {
  return true;
}

}  // namespace tavrin
