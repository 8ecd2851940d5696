// Advice to the system's page cache about a file the program is done with.
#pragma once

#include <string>

namespace kelvorin::platform {

// Asks the system to let go of the cached pages of the regular file at
// `path` (not through a link), which keeps its bytes on the disk: a drawing
// about to be replaced, so that the rename over it does not stop to free
// its pages (why: docs/benchmarks.md, "Fifth round": 40 ms for a 319 MB
// drawing). Does nothing where the file is none, on error, or where the
// system has no such advice (Windows).
void ReleaseCachedPages(const std::string& path);

}  // namespace kelvorin::platform
