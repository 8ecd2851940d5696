// The private folder of a fuzz target's process, under the system's
// temporary folder (TMPDIR), made on the first input and removed when the
// process ends normally, so that replaying a corpus leaves nothing behind.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/TempFolder.h"

namespace kelvorin::fuzz {

namespace detail {

inline std::string& FolderName() {
    static std::string folder;
    return folder;
}

}  // namespace detail

// The folder, named after `prefix`; made once, whatever the later calls
// pass. Aborts when it cannot be made: no input can then be run.
inline const std::string& PrivateFolder(std::string_view prefix) {
    std::string& folder = detail::FolderName();
    if (folder.empty()) {
        folder = platform::MakeTemporaryFolder(prefix);
        if (folder.empty()) std::abort();
        std::atexit([] { platform::RemoveFolderTree(detail::FolderName()); });
    }
    return folder;
}

}  // namespace kelvorin::fuzz
