#include "platform/BinaryFile.h"

#include <cstdint>

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include "platform/TextFile.h"

namespace kelvorin::platform {

#ifdef _WIN32

bool MappedFile::open(const std::string&) {
    close();
    return false;
}

void MappedFile::close() {}

#else

bool MappedFile::open(const std::string& path) {
    close();
    if (ReadBudget(path, ReaderKind::Binary) >= 0) return false;
    // Opened as every read is (a regular file only); the mapping outlives
    // the descriptor.
    const FileHandle file = OpenForReading(path);
    if (file == nullptr) return false;
    const int fd = fileno(file.get());
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return false;
    if (static_cast<std::uintmax_t>(info.st_size) > SIZE_MAX) return false;
    const auto size = static_cast<std::size_t>(info.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (view == MAP_FAILED) return false;
    madvise(view, size, MADV_SEQUENTIAL);
    data_ = static_cast<const char*>(view);
    size_ = size;
    return true;
}

void MappedFile::close() {
    // munmap needs the length that was mapped, so size_ is cleared only afterwards. The null check
    // lets open and the destructor call close with nothing mapped.
    if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

#endif

bool BinaryFile::open(const std::string& path, Mode mode) {
    close();
    switch (mode) {
        case Mode::Read:
            file_ = OpenForReading(path);
            break;
        case Mode::Write:
            file_ = CreateWorkFile(path);
            break;
        case Mode::Replace:
            replacement_.create(path);
            break;
        case Mode::Append:
            file_.reset(std::fopen(path.c_str(), "ab"));
            break;
    }
    failed_ = false;
    budget_ = mode == Mode::Read ? ReadBudget(path, ReaderKind::Binary) : WriteBudget(path);
    return isOpen();
}

bool BinaryFile::close() {
    if (replacement_.isOpen()) return replacement_.commit(!failed_);
    if (file_ == nullptr) return false;
    // The stream is closed even after a failed write: only the result
    // remembers the failure.
    const bool closed = CloseFile(file_);
    return closed && !failed_;
}

bool BinaryFile::read(void* data, std::size_t size) {
    if (file_ == nullptr) return false;
    // Within a budget the read stops short at its end, as on a disk that
    // fails there.
    const std::size_t want =
        budget_ >= 0 && static_cast<unsigned long long>(budget_) < size ? static_cast<std::size_t>(budget_) : size;
    const std::size_t n = std::fread(data, 1, want, file_.get());
    if (budget_ >= 0) budget_ -= static_cast<long long>(n);
    return n == size;
}

bool BinaryFile::write(const void* data, std::size_t size) {
    std::FILE* file = stream();
    if (file == nullptr) return false;
    // The budget is checked first, so a write it refuses puts nothing into the stream. After one
    // failure, later calls also return false.
    if (!SpendWriteBudget(budget_, size) || std::fwrite(data, 1, size, file) != size) failed_ = true;
    return !failed_;
}

namespace {

// File positions in 64 bits: long, which fseek and ftell take, has 32 bits
// on Windows, so a file past 2 GiB needs the system's own forms.
int SeekTo(std::FILE* file, long long offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin);
#else
    static_assert(sizeof(off_t) >= 8, "file offsets must have 64 bits");
    return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

long long PositionOf(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<long long>(ftello(file));
#endif
}

}  // namespace

bool BinaryFile::seek(long long offset) {
    if (file_ == nullptr || offset < 0) return false;
    return SeekTo(file_.get(), offset, SEEK_SET) == 0;
}

long long BinaryFile::size() {
    if (file_ == nullptr) return -1;
    std::FILE* file = file_.get();
    const long long here = PositionOf(file);
    if (here < 0 || SeekTo(file, 0, SEEK_END) != 0) return -1;
    const long long end = PositionOf(file);
    if (SeekTo(file, here, SEEK_SET) != 0) return -1;
    return end;
}

}  // namespace kelvorin::platform
