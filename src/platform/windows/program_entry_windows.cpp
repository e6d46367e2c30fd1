#include <windows.h>
// After windows.h:
#include <objbase.h>

#include "platform/command_line.h"
#include "platform/program_entry.h"

// The main thread is a single-threaded COM apartment for the whole run: the
// web engine, the shell's program start and the system dialogs need one.
int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  // A thread that already has another apartment still runs the program.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int code = tavrin::ProgramMain(tavrin::platform::ReadCommandLine());
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
