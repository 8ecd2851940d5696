/*
 * Checks what stands at the path, then writes through a BinaryFile in Replace mode, turning the
 * first failure into a message.
 */
#include "platform/ReplaceFile.h"

#include <filesystem>
#include <system_error>

#include "platform/BinaryFile.h"
#include "platform/Paths.h"

namespace kelvorin::platform {

std::string ReplaceFileAtomically(const std::string& path, const std::string& text) {
    std::error_code ec;
    // Looks at a link itself, so even a dangling one is refused below.
    const std::filesystem::file_status status = std::filesystem::symlink_status(ToFilesystemPath(path), ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return path + " is a link or not a regular file";
    }
    BinaryFile file;
    if (!file.open(path, BinaryFile::Mode::Replace)) return "cannot create a temporary file beside " + path;
    const bool written = file.write(text.data(), text.size());
    // close() stands first so that it also runs after a failed write.
    if (!file.close() || !written) return "cannot write " + path;
    return {};
}

}  // namespace kelvorin::platform
