#include "platform/InputWatch.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "platform/Interrupt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace kelvorin::platform {

#ifdef _WIN32

namespace {

// Reads standard input until it ends: a pipe ends when every write end is
// closed (ERROR_BROKEN_PIPE, or under Wine a read of no bytes from a host's
// pipe), a file or a console at a read of no bytes. A cancelled read is the
// end of the watch, not of the input.
DWORD WINAPI WatchInput(void* handle) {
    const HANDLE input = static_cast<HANDLE>(handle);
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(input, buffer, sizeof buffer, &n, nullptr)) {
            if (GetLastError() == ERROR_OPERATION_ABORTED) return 0;
            break;
        }
        if (n == 0) break;
    }
    RequestInterrupt(SIGINT);
    return 0;
}

}  // namespace

bool InputCloseWatch::start(std::string& problem) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        // No input at all: it has ended before the run began.
        RequestInterrupt(SIGINT);
        return true;
    }
    thread_ = CreateThread(nullptr, 0, WatchInput, input, 0, nullptr);
    if (thread_ == nullptr) {
        problem = std::system_category().message(static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

InputCloseWatch::~InputCloseWatch() {
    if (thread_ == nullptr) return;
    const HANDLE thread = static_cast<HANDLE>(thread_);
    // The thread may not be in its read yet when the read is cancelled, so
    // the cancel is tried a few times. Where the system cannot cancel such a
    // read (Wine's host pipes), the thread is left blocked in it: it touches
    // nothing but the interrupt flag, and ends with the process.
    for (int attempt = 0; attempt < 4 && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT; ++attempt) {
        if (!CancelSynchronousIo(thread) && GetLastError() != ERROR_NOT_FOUND) break;
        WaitForSingleObject(thread, 5);
    }
    CloseHandle(thread);
}

#else

bool InputCloseWatch::start(std::string& problem) {
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    try {
        thread_ = std::thread([this] { watch(); });
    } catch (const std::system_error& e) {
        problem = e.what();
        close(wake_[0]);
        close(wake_[1]);
        wake_[0] = wake_[1] = -1;
        return false;
    }
    return true;
}

void InputCloseWatch::watch() {
    pollfd entries[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    char buffer[4096];
    for (;;) {
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (entries[1].revents != 0) return;
        // Not open at all (POLLNVAL) counts as ended.
        if ((entries[0].revents & POLLNVAL) != 0) break;
        if (entries[0].revents == 0) continue;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) continue;
        break;
    }
    RequestInterrupt(SIGINT);
}

InputCloseWatch::~InputCloseWatch() {
    if (thread_.joinable()) {
        const char wake = 1;
        while (write(wake_[1], &wake, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    for (int& end : wake_) {
        if (end >= 0) close(end);
        end = -1;
    }
}

#endif

}  // namespace kelvorin::platform
