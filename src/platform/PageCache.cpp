#include "platform/PageCache.h"

#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvorin::platform {

#ifdef _WIN32

void ReleaseCachedPages(const std::string&) {}

#else

void ReleaseCachedPages(const std::string& path) {
    // Read-only, no link followed, no FIFO waited for; nothing is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

#endif

CachedPagesRelease::CachedPagesRelease(const std::string& path) {
    try {
        thread_ = std::thread(ReleaseCachedPages, path);
    } catch (const std::system_error&) {
        // The rename frees the pages, as it always did.
    }
}

}  // namespace kelvorin::platform
