// Advice to the system's page cache about a file the program is done with.
#pragma once

#include <string>
#include <thread>

namespace kelvorin::platform {

// Asks the system to let go of the cached pages of the regular file at
// `path` (not through a link), which keeps its bytes on the disk: a drawing
// about to be replaced, so that the rename over it does not stop to free
// its pages (why: docs/benchmarks.md, "Fifth round": 40 ms for a 319 MB
// drawing). Does nothing where the file is none, on error, or where the
// system has no such advice (Windows).
void ReleaseCachedPages(const std::string& path);

// ReleaseCachedPages on a thread of its own, from construction until wait()
// or destruction: for a file about to be replaced while its replacement is
// written. Without a thread to be had it does nothing.
class CachedPagesRelease {
public:
    explicit CachedPagesRelease(const std::string& path);
    CachedPagesRelease(const CachedPagesRelease&) = delete;
    CachedPagesRelease& operator=(const CachedPagesRelease&) = delete;
    ~CachedPagesRelease() { wait(); }
    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace kelvorin::platform
