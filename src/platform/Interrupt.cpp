#include "platform/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvorin::platform {

namespace {

// Written by signal handlers and read by every thread of the run: only a
// lock-free atomic is safe for both.
std::atomic<int> interruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void Note(int signal) { interruptSignal.store(signal, std::memory_order_relaxed); }

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
    Note(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    return TRUE;
}

// The C library's signals (raise, and Ctrl+C where no console handler takes
// it) land here too. The library resets a handler before calling it, so it
// puts itself back.
using SignalHandler = void (*)(int);
SignalHandler previousInt = SIG_DFL;
SignalHandler previousTerm = SIG_DFL;

extern "C" void OnSignal(int signal) {
    Note(signal);
    std::signal(signal, OnSignal);
}

#else

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction previous[kSignalCount];

extern "C" void OnSignal(int signal) { Note(signal); }

#endif

}  // namespace

int InterruptSignal() { return interruptSignal.load(std::memory_order_relaxed); }
void RequestInterrupt(int signal) { Note(signal); }
void ClearInterrupt() { interruptSignal.store(0, std::memory_order_relaxed); }

const char* InterruptSignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
#ifndef _WIN32
        case SIGHUP: return "SIGHUP";
        case SIGPIPE: return "SIGPIPE";
#endif
        default: return "a signal";
    }
}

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
    for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &previous[i]);
}

InterruptGuard::~InterruptGuard() {
    for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

#endif

}  // namespace kelvorin::platform
