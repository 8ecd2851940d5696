#include "platform/Interrupt.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvorin::platform {

namespace {

// Set by the signal handlers and by the front ends' Cancel, read by the
// batch and its worker threads: a lock-free atomic serves both.
std::atomic<int> interruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
    interruptSignal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    return TRUE;
}

// The C library's signals (raise, and Ctrl+C where no console handler takes
// it) land here too. The library resets a handler before calling it, so it
// puts itself back.
using SignalHandler = void (*)(int);
SignalHandler previousInt = SIG_DFL;
SignalHandler previousTerm = SIG_DFL;

extern "C" void OnSignal(int signal) {
    interruptSignal = signal;
    std::signal(signal, OnSignal);
}

#else

struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void OnSignal(int signal) { interruptSignal = signal; }

#endif

}  // namespace

int InterruptSignal() { return interruptSignal.load(); }
void RequestInterrupt(int signal) { interruptSignal.store(signal); }
void ClearInterrupt() { interruptSignal.store(0); }

#ifdef _WIN32

InterruptGuard::InterruptGuard() {
    ClearInterrupt();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    previousInt = std::signal(SIGINT, OnSignal);
    previousTerm = std::signal(SIGTERM, OnSignal);
}

InterruptGuard::~InterruptGuard() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
}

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
