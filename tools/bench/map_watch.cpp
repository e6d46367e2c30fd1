// Prints one line for every top-level window mapped on the display, until it
// is killed:
//   map <wall-clock ns> <pid or 0> <class instance or -> <title>
// The time is taken when the server's map notification arrives, so windows of
// different programs are timed the same way. Prints "ready" once it listens.
// Meant for a virtual display without a window manager, where top-level
// windows are children of the root window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// A window may be gone by the time its properties are read.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

long long WallClockNs() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

unsigned long WindowPid(Display* display, Window window) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32 && count == 1) pid = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return pid;
}

std::string WindowInstance(Display* display, Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return "-";
  std::string instance = hint.res_name != nullptr ? hint.res_name : "-";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return instance.empty() ? "-" : instance;
}

std::string WindowTitle(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return "";
  std::string title = name;
  XFree(name);
  for (char& ch : title) {
    if (ch == '\n' || ch == '\r') ch = ' ';
  }
  return title;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "tavrin-map-watch: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  XEvent event;
  for (;;) {
    XNextEvent(display, &event);
    if (event.type != MapNotify || event.xmap.event != root) continue;
    const long long when = WallClockNs();
    const Window window = event.xmap.window;
    std::printf("map %lld %lu %s %s\n", when, WindowPid(display, window),
                WindowInstance(display, window).c_str(), WindowTitle(display, window).c_str());
    std::fflush(stdout);
  }
}
