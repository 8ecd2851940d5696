// The end of standard input as a request to stop: a program that runs this
// one as its child, with standard input a pipe whose write end only it
// holds, stops it by closing that end, and the system closes it for that
// program whenever it ends, also when it is killed or crashes. So a child
// never goes on working for a parent that is gone, and it stops the same way
// on every system.
#pragma once

#include <string>
#ifndef _WIN32
#include <thread>
#endif

namespace kelvorin::platform {

// Watches standard input on a thread of its own: whatever is read is thrown
// away; at its end, or when it cannot be read (also when there is none),
// the interrupt is requested as SIGINT requests it (RequestInterrupt), once,
// and the watch ends. Start it after the InterruptGuard, which clears the
// flag when it is made.
class InputCloseWatch {
public:
    InputCloseWatch() = default;
    // Ends the watch: the thread is woken and joined. On Windows its read
    // is cancelled; where the system cannot cancel it, the thread, which
    // then touches nothing but the interrupt flag, is left to the end of
    // the process.
    ~InputCloseWatch();
    InputCloseWatch(const InputCloseWatch&) = delete;
    InputCloseWatch& operator=(const InputCloseWatch&) = delete;

    // Starts the watch; false with problem set (the system's words) when it
    // cannot, and nothing is then watched.
    bool start(std::string& problem);

private:
#ifdef _WIN32
    void* thread_ = nullptr;  // the watching thread's handle
#else
    void watch();

    std::thread thread_;
    int wake_[2] = {-1, -1};  // a byte written to [1] ends the watch
#endif
};

}  // namespace kelvorin::platform
