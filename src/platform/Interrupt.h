// Interruption of a run by the user or the system: SIGINT and SIGTERM (on
// Windows Ctrl-C, Ctrl-Break and the closing of the console) only set a flag.
// File writers fail once it is set, so that the current output is discarded
// instead of being finished, and the batch stops before its next step.
#pragma once

namespace kelvorin::platform {

// The signal number that interrupted the run (SIGINT 2, SIGTERM 15), or 0.
int InterruptSignal();
inline bool InterruptRequested() { return InterruptSignal() != 0; }

// Sets the flag as the handlers do (for tests), or clears it.
void RequestInterrupt(int signal);
void ClearInterrupt();

// Installs the handlers for its lifetime and restores the previous ones at
// its end; the flag is cleared when the guard is made. Guards do not nest.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

}  // namespace kelvorin::platform
