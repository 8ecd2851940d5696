#include "platform/RunLock.h"

#include <cerrno>
#include <cstring>

#include "platform/FileAccess.h"
#include "platform/Paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvorin::platform {

#ifdef _WIN32

RunLock::Result RunLock::acquire(const std::string& directory) {
    release();
    path_ = directory.empty() ? std::string(kRunLockFileName) : MakePath(directory, kRunLockFileName);
    // The file goes away with the last handle closed, also when the process dies.
    HANDLE handle = CreateFileW(WidePath(path_).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = "cannot create " + path_;
        return Result::Failed;
    }
    // The zeroed structure sets the range's offset to 0, and the lock covers one byte from there.
    // Every run must use this same range to collide with the others, and release() must name it
    // again to unlock.
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        CloseHandle(handle);
        return Result::Busy;
    }
    handle_ = handle;
    return Result::Acquired;
}

bool RunLock::held() const { return handle_ != nullptr; }

void RunLock::release() {
    if (handle_ == nullptr) return;
    OVERLAPPED whole{};
    UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &whole);
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

#else

namespace {

// Opens the lock file, creating it where it is missing. A new one is
// readable by everyone whatever the umask, and a lock file that another user
// left (a run as root killed in a user's folder) is opened for reading where
// it cannot be opened for writing: flock takes either, so every user can
// take the lock, or see that another user's run holds it.
int OpenLockFile(const std::string& path) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A run that ends removes the file: between the two opens it may be gone.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0644);
        if (fd >= 0) {
            fchmod(fd, 0644);
            return fd;
        }
        if (errno != EEXIST) return -1;
        fd = open(path.c_str(), O_RDWR | kFlags);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            const int reason = errno;
            fd = open(path.c_str(), O_RDONLY | kFlags);
            if (fd < 0 && errno != ENOENT) errno = reason;
        }
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    return -1;
}

}  // namespace

RunLock::Result RunLock::acquire(const std::string& directory) {
    release();
    path_ = directory.empty() ? std::string(kRunLockFileName) : MakePath(directory, kRunLockFileName);
    // A run that ends removes the file while holding the lock; a run that
    // opened the old file meanwhile then holds a lock on a file that no longer
    // has the name, and tries again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = OpenLockFile(path_);
        if (fd < 0) {
            error_ = "cannot create or open " + path_ + ": " + std::strerror(errno);
            return Result::Failed;
        }
        struct stat opened;
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            error_ = path_ + " is not a regular file";
            return Result::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            close(fd);
            if (reason == EWOULDBLOCK) return Result::Busy;
            error_ = "cannot lock " + path_ + ": " + std::strerror(reason);
            return Result::Failed;
        }
        struct stat named;
        if (lstat(path_.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            fd_ = fd;
            return Result::Acquired;
        }
        close(fd);
    }
    error_ = "cannot lock " + path_;
    return Result::Failed;
}

bool RunLock::held() const { return fd_ >= 0; }

void RunLock::release() {
    if (fd_ < 0) return;
    // Unlinking comes before closing, while the lock still keeps others out. In the other order a
    // new run could lock the file in between and then lose its name.
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}

#endif

}  // namespace kelvorin::platform
