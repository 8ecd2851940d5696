#include "platform/FileAccess.h"

#include <cerrno>

#include "platform/TemporaryName.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvorin::platform {

namespace {

#ifdef _WIN32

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

bool MoveOver(const std::string& from, const std::string& to, bool durable) {
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags) != 0;
}

bool SyncFile(const std::string& path) {
    HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool ok = FlushFileBuffers(handle) != 0;
    CloseHandle(handle);
    return ok;
}

namespace {

bool SyncStream(std::FILE* file) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != 0;
}

// The file system of Windows keeps no POSIX modes; a new file takes the
// folder's inherited permissions, as the replaced one did.
void TakeAccessOf(const std::string&, int) {}

}  // namespace

void TakeAccess(const std::string&, const std::string&) {}

// Windows starts writing a file's cached bytes out on its own.
void StartWriteBack(std::FILE* file) { std::fflush(file); }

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

namespace {

// The folder that holds `path`, for syncing its entries.
std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// Some file systems cannot sync (EINVAL, folders on some of them); what they
// hold is then as durable as it gets.
bool Synced(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

bool SyncOpened(const std::string& path, int flags) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return false;
    const bool ok = Synced(fd);
    close(fd);
    return ok;
}

bool SyncStream(std::FILE* file) { return Synced(fileno(file)); }

}  // namespace

void StartWriteBack(std::FILE* file) {
    if (std::fflush(file) != 0) return;
#ifdef __linux__
    (void)sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

namespace {

// A replaced regular file hands its owner, group and permission bits to its
// replacement, as far as the process may set them: a private drawing stays
// private. The temporary file takes them before a byte is written, so its
// contents are never more open than the file it replaces. Set-id and sticky
// bits are not taken over.
void TakeAccessOf(const std::string& target, int fd) {
    struct stat old;
    if (lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    struct stat now;
    if (fstat(fd, &now) != 0) return;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only root may give a file away; a member of the group may still set it.
        if (now.st_gid != old.st_gid && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // The group stays the process's own; the permission bits then
            // must not open the file to a group that was not meant to read it.
            fchmod(fd, old.st_mode & 0707);
            return;
        }
    }
    fchmod(fd, old.st_mode & 0777);
}

}  // namespace

bool MoveOver(const std::string& from, const std::string& to, bool durable) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    if (durable) SyncOpened(FolderOf(to), O_DIRECTORY);
    return true;
}

void TakeAccess(const std::string& target, const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    TakeAccessOf(target, fd);
    close(fd);
}

bool SyncFile(const std::string& path) { return SyncOpened(path, O_NOFOLLOW); }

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
        std::string candidate = TemporaryPath(path);
        file_ = CreateExclusive(candidate);
        if (file_ != nullptr) {
            TakeAccessOf(path, fileno(file_.get()));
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
    // The bytes reach the disk before the name does: after a power cut the
    // target is either the old file or the whole new one.
    if (ok) ok = SyncStream(file_.get());
    if (!CloseFile(file_)) ok = false;
    if (ok) ok = MoveOver(temporary_, target_, true);
    if (!ok) RemoveEntry(temporary_);
    temporary_.clear();
    return ok;
}

}  // namespace kelvorin::platform
