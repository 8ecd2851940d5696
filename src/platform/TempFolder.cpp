/*
 * Creates uniquely named folders under the system's temporary folder and deletes folder trees.
 * Both versions of the creation rely on a system call that fails when the name is taken, so no
 * separate check can go stale. Nothing here remembers the folders made; the caller has to remove
 * them.
 */
#include "platform/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kelvorin::platform {

#ifdef _WIN32

std::string MakeTemporaryFolder(std::string_view prefix) {
    char base[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof base, base);
    // A result above MAX_PATH is the size that would have been needed, not a length written.
    if (length == 0 || length > MAX_PATH) return "";
    // The suffix mixes the process id, a counter and the clock; a name that
    // exists already is skipped, so the folder is always a new one.
    static unsigned counter = 0;
    unsigned long long seed = static_cast<unsigned long long>(GetCurrentProcessId()) << 32 ^
                              static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The static counter makes names differ even when two calls see the same clock value.
        unsigned long long value = seed + 0x9E3779B97F4A7C15ull * ++counter;
        std::string path(base, length);
        path.append(prefix);
        // Each character takes the low 5 bits, so 8 of them use 40 bits. A value of 33 gives "1"
        // (33 & 31), then "1" (33 >> 5), then six times "0".
        for (int i = 0; i < 8; ++i, value >>= 5) path.push_back(kDigits[value & 31]);
        if (CreateDirectoryA(path.c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
    return "";
}

#else

std::string MakeTemporaryFolder(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = MakePath(base != nullptr && *base != '\0' ? base : "/tmp", prefix);
    pattern.append("XXXXXX");
    // mkdtemp overwrites the six X's in place, so they must end the string, and pattern then holds
    // the real path.
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

#endif

bool RemoveFolderTree(const std::string& path) {
    std::error_code ec;
    // A path that doesn't exist is no error to remove_all, so the result is true for it.
    std::filesystem::remove_all(ToFilesystemPath(path), ec);
    return !ec;
}

}  // namespace kelvorin::platform
