#include <gtk/gtk.h>

#include <mutex>

#include "platform/display.h"

namespace tavrin::platform {

namespace {
std::once_flag g_open_once;
bool g_session_open = false;
}  // namespace

bool OpenGraphicalSession() {
  std::call_once(g_open_once, [] { g_session_open = gtk_init_check(nullptr, nullptr) != FALSE; });
  return g_session_open;
}

bool HasGraphicalSession() {
  // The flag is written once, by the main thread, before any other thread
  // exists that could ask.
  return g_session_open;
}

}  // namespace tavrin::platform
