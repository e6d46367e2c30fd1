// The process-wide shutdown hook: whatever must be closed before the process
// ends on a fatal path (the web hosts), run at most once whichever thread
// gets there first.
#pragma once

namespace tavrin::platform {

using ShutdownHook = void (*)();

// Stores the hook; nullptr removes it.
void SetShutdownHook(ShutdownHook hook);

// Runs the stored hook the first time any thread calls this; later calls, and
// calls while no hook is stored, do nothing.
void RunShutdownHookOnce();

}  // namespace tavrin::platform
