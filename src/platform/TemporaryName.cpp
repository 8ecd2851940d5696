#include "platform/TemporaryName.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/DirectorySearch.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvorin::platform {

namespace {

constexpr std::string_view kMark = "~kelvorin-";
constexpr std::string_view kEnd = ".tmp";
constexpr std::string_view kJournalEnds[] = {"-journal", "-wal", "-shm"};
constexpr std::string_view kKeptExtensions[] = {".gpkg"};

// Unique within the process by the counter, between processes by the id.
std::atomic<unsigned> temporaryCounter{0};

#ifdef _WIN32
unsigned long ProcessId() { return GetCurrentProcessId(); }
#else
unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif

// FNV-1a: cheap, and enough that a name made by hand does not fit by chance.
std::uint32_t Check(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string Hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// The longest start of `name` of at most `limit` bytes that ends at a
// character boundary (a multi-byte character is never cut in two).
std::string_view Shortened(std::string_view name, std::size_t limit) {
    if (name.size() <= limit) return name;
#ifdef _WIN32
    std::size_t end = 0;
    while (end < name.size()) {
        const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(name[end])) ? 2 : 1;
        if (end + step > limit) break;
        end += step;
    }
#else
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
#endif
    return name.substr(0, end);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool AllOf(std::string_view text, bool (*accept)(char)) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!accept(c)) return false;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

#ifdef _WIN32

// A real folder: not a link or a junction standing for one.
bool IsRealFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Removes an entry without following a link: a folder with all it holds.
bool RemoveTree(const std::string& path) {
    const std::wstring wide = WidePath(path);
    if (IsRealFolder(wide)) {
        DirectorySearch search;
        std::string name;
        for (bool more = search.first(MakePath(path, "*"), name); more; more = search.next(name)) {
            RemoveTree(MakePath(path, name));
        }
        return RemoveDirectoryW(wide.c_str()) != 0;
    }
    // A junction or a folder link goes with RemoveDirectoryW, which removes
    // the link alone.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return RemoveDirectoryW(wide.c_str()) != 0;
    }
    return DeleteFileW(wide.c_str()) != 0;
}

#else

// Removes the entry `name` of the open folder `folder` without following a
// link: a folder with all it holds. Every step goes through the descriptor of
// the folder it was opened as, so an entry swapped for a link meanwhile is
// removed as a link and what it points to is never reached.
bool RemoveTreeAt(int folder, const char* name) {
    if (unlinkat(folder, name, 0) == 0) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        close(fd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..") names.emplace_back(entryName);
    }
    for (const std::string& entryName : names) RemoveTreeAt(fd, entryName.c_str());
    closedir(listing);
    return unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

bool RemoveTree(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool removed = RemoveTreeAt(fd, path.c_str() + (cut == std::string::npos ? 0 : cut + 1));
    close(fd);
    return removed;
}

#endif

}  // namespace

std::string TemporaryPath(const std::string& path, std::string_view extension) {
    const std::size_t cut = path.find_last_of(kPathSeparator);
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string_view name = std::string_view(path).substr(cut == std::string::npos ? 0 : cut + 1);
    std::string temporary = ".";
    temporary.append(Shortened(name, kTemporaryStemLimit));
    temporary.append(kMark);
    temporary.append(std::to_string(ProcessId()));
    temporary.push_back('-');
    temporary.append(std::to_string(temporaryCounter.fetch_add(1)));
    const std::string check = Hex8(Check(temporary));
    temporary.push_back('-');
    temporary.append(check);
    temporary.append(kEnd);
    temporary.append(extension);
    return folder + temporary;
}

bool IsTemporaryName(std::string_view name) {
    for (std::string_view journal : kJournalEnds) {
        if (EndsWith(name, journal)) {
            name.remove_suffix(journal.size());
            break;
        }
    }
    for (std::string_view extension : kKeptExtensions) {
        if (EndsWith(name, extension)) {
            name.remove_suffix(extension.size());
            break;
        }
    }
    if (name.empty() || name.front() != '.' || !EndsWith(name, kEnd)) return false;
    name.remove_suffix(kEnd.size());
    // <check> after the last '-', <counter> and <process id> before it.
    const std::size_t checkAt = name.rfind('-');
    if (checkAt == std::string_view::npos || name.size() - checkAt - 1 != 8) return false;
    const std::string_view check = name.substr(checkAt + 1);
    if (!AllOf(check, IsLowerHex)) return false;
    const std::string_view signed_ = name.substr(0, checkAt);
    const std::size_t markAt = signed_.rfind(kMark);
    if (markAt == std::string_view::npos) return false;
    const std::string_view numbers = signed_.substr(markAt + kMark.size());
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || !AllOf(numbers.substr(0, dash), IsDigit) ||
        !AllOf(numbers.substr(dash + 1), IsDigit)) {
        return false;
    }
    return check == Hex8(Check(signed_));
}

int RemoveTemporaryLeftovers(const std::string& folder) {
    DirectorySearch search;
    std::string name;
    int removed = 0;
    const std::string pattern = std::string(".*") + std::string(kMark) + "*";
    for (bool more = search.first(InDirectory(folder, pattern), name); more; more = search.next(name)) {
        if (IsTemporaryName(name) && RemoveTree(InDirectory(folder, name))) ++removed;
    }
    return removed;
}

}  // namespace kelvorin::platform
