#include "platform/FileAccess.h"

#include <atomic>
#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// <windows.h> names ReplaceFileA ReplaceFile: without this, the definition
// below would be platform::ReplaceFileA and callers elsewhere would find no
// platform::ReplaceFile.
#undef ReplaceFile
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvorin::platform {

namespace {

// Temporary names are unique within the process by a counter and between
// processes by the process id.
std::atomic<unsigned> temporaryCounter{0};

#ifdef _WIN32

unsigned long ProcessId() { return GetCurrentProcessId(); }

// Hands a Windows handle to a C stream; the stream then owns the handle.
FileHandle StreamFromHandle(HANDLE handle, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (file == nullptr) _close(fd);
    return FileHandle(file);
}

// CREATE_NEW fails on any existing entry, a link included.
FileHandle CreateExclusive(const std::string& path) {
    HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES;
        return nullptr;
    }
    return StreamFromHandle(handle, _O_WRONLY, "wb");
}

bool RemoveEntry(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0; }

// DeleteFileW removes neither a folder nor a device.
bool Removable(const std::string&) { return true; }

#else

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

FileHandle CreateExclusive(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) close(fd);
    return FileHandle(file);
}

bool RemoveEntry(const std::string& path) { return unlink(path.c_str()) == 0; }

// What may be removed to make room for a working file: a file, a link or a
// FIFO, never a folder or a device node (a path such as /dev/null handed to a
// writer must not cost the system its device).
bool Removable(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return true;
    return !S_ISDIR(info.st_mode) && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode);
}

#endif

// Bytes after which the writers of files named writeFailureName fail; -1:
// never.
long long writeFailureAfter = -1;
std::string writeFailureName;

}  // namespace

void SetWriteFailureAfter(long long bytes, const std::string& fileName) {
    writeFailureAfter = bytes < 0 ? -1 : bytes;
    writeFailureName = fileName;
}

long long WriteBudget(const std::string& path) {
    if (writeFailureAfter < 0) return -1;
    const std::size_t cut = path.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return writeFailureName.empty() || name == writeFailureName ? writeFailureAfter : -1;
}

#ifdef _WIN32

std::wstring WidePath(const std::string& path) {
    if (path.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    return wide;
}

EntryKind KindOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
    return EntryKind::Regular;
}

FileHandle OpenForReading(const std::string& path) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all.
    HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    return StreamFromHandle(handle, _O_RDONLY, "rb");
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

#else

EntryKind KindOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return EntryKind::Missing;
    if (S_ISREG(info.st_mode)) return EntryKind::Regular;
    if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
    return EntryKind::Other;
}

FileHandle OpenForReading(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
    // descriptor is checked before a single byte is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return FileHandle(file);
}

bool ReplaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

#endif

FileHandle CreateWorkFile(const std::string& path) {
    if (!Removable(path)) return nullptr;
    RemoveEntry(path);
    return CreateExclusive(path);
}

bool ReplacementFile::create(const std::string& path) {
    discard();
    if (!Removable(path)) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = path + "." + std::to_string(ProcessId()) + "-" +
                                std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
        file_ = CreateExclusive(candidate);
        if (file_ != nullptr) {
            target_ = path;
            temporary_ = std::move(candidate);
            return true;
        }
        // Only a name taken by a leftover of another run is worth a new try.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool ReplacementFile::commit(bool keep) {
    if (file_ == nullptr) return false;
    bool ok = keep && std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
    if (!CloseFile(file_)) ok = false;
    if (ok) ok = ReplaceFile(temporary_, target_);
    if (!ok) RemoveEntry(temporary_);
    temporary_.clear();
    return ok;
}

}  // namespace kelvorin::platform
