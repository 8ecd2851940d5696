// Interruption of a run by the user or the system: SIGINT, SIGTERM, SIGHUP
// (the terminal closed) and SIGPIPE (the reader of the output went away); on
// Windows Ctrl-C, Ctrl-Break and the closing of the console. The handlers only
// set a flag, a lock-free atomic that the worker threads read too. File
// writers fail once it is set, so that the current output is discarded
// instead of being finished, and the batch stops before its next step.
#pragma once

namespace kelvorin::platform {

// The signal number that interrupted the run (SIGHUP 1, SIGINT 2, SIGPIPE 13,
// SIGTERM 15), or 0.
int InterruptSignal();
inline bool InterruptRequested() { return InterruptSignal() != 0; }

// The name of an interrupting signal ("SIGINT"); "signal N" for another one.
const char* InterruptSignalName(int signal);

// Sets the flag as the handlers do (the progress dialog's Cancel; tests), or
// clears it.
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
