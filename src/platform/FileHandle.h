// An owned C stream: whatever failed before, the stream is closed when its
// holder goes away, so no descriptor outlives the operation that opened it.
#pragma once

#include <cstdio>
#include <memory>

namespace kelvorin::platform {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Closes the stream now and reports whether the close (with the flush of
// buffered bytes) succeeded; false when nothing was open. The handle is
// empty afterwards in every case.
inline bool CloseFile(FileHandle& file) {
    if (!file) return false;
    return std::fclose(file.release()) == 0;
}

}  // namespace kelvorin::platform
