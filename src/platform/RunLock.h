// One run per working directory: an advisory lock on a lock file in the
// directory, held for the whole run (flock on POSIX, LockFileEx on Windows).
// The system releases it when the process dies, however it dies; a lock file
// left by a killed run is simply locked again by the next one, also when
// another user left it (it is then opened for reading, which flock takes).
#pragma once

#include <string>

namespace kelvorin::platform {

// Name of the lock file in the working directory.
inline constexpr const char* kRunLockFileName = "kelvorin.lock";

// The message for a run that finds the lock held.
inline constexpr const char* kRunLockBusyMessage = "another conversion is running in this working directory";

class RunLock {
public:
    enum class Result {
        Acquired,  // this run holds the lock
        Busy,      // another run holds it; nothing was touched
        Failed,    // the lock file cannot be created or opened (see error())
    };

    RunLock() = default;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    ~RunLock() { release(); }

    // Takes the lock of `directory` ("" for the current one) without waiting.
    Result acquire(const std::string& directory);
    bool held() const;
    // Removes the lock file and releases the lock; nothing when not held.
    void release();
    // Words for the last failure, for messages.
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace kelvorin::platform
