// Opening files so that a planted link or a special file (a FIFO, a device)
// can neither redirect a write nor hang a read, and replacing output files
// atomically so that a failed or interrupted write never costs the old file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/FileHandle.h"

namespace kelvorin::platform {

#ifdef _WIN32
// A path for the wide Windows calls: the bytes are in the system's ANSI code
// page (932 on Japanese Windows).
std::wstring WidePath(const std::string& path);
#endif

// What stands at a path, links followed; never opens it.
enum class EntryKind { Missing, Regular, Directory, Other };
EntryKind KindOf(const std::string& path);

// Opens a file for binary reading without ever blocking: empty unless the
// path names a regular file. Links are followed; a folder (as on Windows), a
// FIFO or a device is refused.
FileHandle OpenForReading(const std::string& path);

// Creates a working file for binary writing: the entry that stands at the
// path (a file, a link, a FIFO) is removed, then the file is created
// exclusively, so that no link is followed and no FIFO is opened. A folder or
// a device at the path is left alone and the creation fails.
// Empty when it cannot be created.
FileHandle CreateWorkFile(const std::string& path);

// Renames the file `from` over `to`, replacing a file or a link at `to` (the
// link itself, never what it points to). False on failure, `to` unchanged.
// With `durable`, the new name is on the disk when it returns (the folder is
// synced; MOVEFILE_WRITE_THROUGH on Windows); `from` itself must have been
// synced before (SyncFile) for its contents to be. On Windows a regular file
// at `to` hands its security descriptor (owner, access list), attributes and
// creation time to `from` (ReplaceFileW), as far as the process may set them.
bool MoveOver(const std::string& from, const std::string& to, bool durable);

// Hands the owner, group and permission bits of the regular file `target`
// to `file`, as ReplacementFile does for its temporary file; nothing when no
// regular file stands at `target`. Nothing on Windows, where MoveOver hands
// them on.
void TakeAccess(const std::string& target, const std::string& file);

// Writes a closed file's contents through to the disk (fsync,
// FlushFileBuffers); false when it cannot be opened or synced.
bool SyncFile(const std::string& path);

// Flushes the stream and asks the system to start writing its bytes to the
// disk without waiting for them, so that the sync of a large file at its end
// has little left to wait for; nothing more where the system has no such call.
void StartWriteBack(std::FILE* file);

// How many bytes the file at `path` takes before its writer fails as on a
// full disk, asked once by every file writer (text or binary) when it opens;
// -1 for no limit. The program's answer (FileBudget.cpp, a file of its own
// so that the tests link a stand-in for a failing disk in its place) is
// always -1.
long long WriteBudget(const std::string& path);
// The readers that ask for a read budget: a text reader (TextFileReader)
// and a binary one (BinaryFile, and MappedFile, which maps no file that has
// a budget), told apart so that one of two readers of the same file can fail.
enum class ReaderKind { Text, Binary };
// The same for a reader of the file at `path` ("" for a stream with no file
// of its own): the bytes it reads before it fails with a read error.
long long ReadBudget(const std::string& path, ReaderKind reader);
// Takes `size` bytes from a write budget; false when the write would go
// beyond it.
inline bool SpendWriteBudget(long long& budget, std::size_t size) {
    if (budget < 0) return true;
    if (static_cast<long long>(size) > budget) {
        budget = 0;
        return false;
    }
    budget -= static_cast<long long>(size);
    return true;
}

// An output file replaced atomically: the bytes go to a new temporary file
// beside the target (platform::TemporaryPath), created exclusively; commit()
// flushes and closes it and only then renames it over the target. Until
// then, and whenever anything fails, the target stays exactly as it was; a
// replacement destroyed without commit() removes its temporary file. A
// replaced regular file hands its owner, group and permission bits on where
// the process may set them; a new file gets those the umask gives.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { discard(); }

    // Creates the temporary file for `path`; false when it cannot be created
    // or a folder or a device stands at `path`.
    bool create(const std::string& path);
    std::FILE* stream() const { return file_.get(); }
    bool isOpen() const { return file_ != nullptr; }
    // Flushes, syncs and closes the temporary file, renames it over the
    // target and syncs the folder: after a power cut the target is the old
    // file or the whole new one.
    // With `keep` false, or when the flush, the close or the rename fails,
    // the temporary file is removed instead and the result is false.
    bool commit(bool keep = true);
    // Closes and removes the temporary file; the target is not touched.
    void discard() { commit(false); }

    const std::string& targetPath() const { return target_; }
    const std::string& temporaryPath() const { return temporary_; }

private:
    FileHandle file_;
    std::string target_;
    std::string temporary_;
};

}  // namespace kelvorin::platform
