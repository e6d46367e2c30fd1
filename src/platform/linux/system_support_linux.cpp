#include "platform/system_support.h"

namespace tavrin::platform {

// Every Linux the program builds on runs it: the libraries it needs decide.
bool SystemSupported() {
  return true;
}

}  // namespace tavrin::platform
