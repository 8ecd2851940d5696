#include "platform/Interrupt.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvorin::platform {

namespace {

volatile std::sig_atomic_t interruptSignal = 0;

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
    interruptSignal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    return TRUE;
}

#else

struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void OnSignal(int signal) { interruptSignal = signal; }

#endif

}  // namespace

int InterruptSignal() { return interruptSignal; }
void RequestInterrupt(int signal) { interruptSignal = signal; }
void ClearInterrupt() { interruptSignal = 0; }

#ifdef _WIN32

InterruptGuard::InterruptGuard() {
    ClearInterrupt();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

#else

InterruptGuard::InterruptGuard() {
    ClearInterrupt();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The run checks the flag itself; interrupted system calls just go on.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

#endif

}  // namespace kelvorin::platform
