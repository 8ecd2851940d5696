#include "platform/FileAccess.h"

#include <cerrno>

#include "platform/TemporaryName.h"
#include "platform/TextEncoding.h"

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

}  // namespace

#ifdef _WIN32

std::wstring WidePath(const std::string& path) { return Widen(path, NarrowEncoding::System); }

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

namespace {

// A plain file at `path`: not missing, no folder, no device and no link (a
// reparse point), whose replacement may take its place with ReplaceFileW.
bool PlainFileAt(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The failures of ReplaceFileW after which the plain move may still be
// tried: the earlier file was gone before the call or is gone now (with no
// backup name, ERROR_UNABLE_TO_MOVE_REPLACEMENT leaves the replacement under
// its own name and the replaced file removed), or the file system cannot
// replace that way. Every other failure (access denied, a file open in
// another program) leaves both files as they were and fails the move.
bool MayMoveAfter(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return true;
    default:
        return false;
    }
}

// The full path of `path`; the path itself when it cannot be resolved.
std::wstring FullPath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n) return path;
    full.resize(written);
    return full;
}

}  // namespace

bool MoveOver(const std::string& from, const std::string& to, bool durable) {
    // Full paths: Wine's ReplaceFileW refuses a bare file name, one without
    // a folder part (ERROR_DIRECTORY).
    const std::wstring source = FullPath(WidePath(from));
    const std::wstring target = FullPath(WidePath(to));
    // A plain file at the target hands its security descriptor (owner and
    // access list), its attributes and its creation time to the file that
    // replaces it, as far as the process may set them: a private drawing
    // stays private. A move alone would leave the new file with the access
    // list its folder hands down.
    if (PlainFileAt(target)) {
        if (ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr) != 0) {
            // ReplaceFileW has no write-through of its own; flushing the
            // file under its new name commits the file system's log, the
            // rename with it. The replacement has happened whatever this
            // gives.
            if (durable) SyncFile(to);
            return true;
        }
        if (!MayMoveAfter(GetLastError())) return false;
    }
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    return MoveFileExW(source.c_str(), target.c_str(), flags) != 0;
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

// On Windows the replaced file's security descriptor and attributes pass to
// its replacement when the replacement is moved over it (MoveOver); a new
// file takes the access list its folder hands down.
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
