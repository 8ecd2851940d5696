#include "platform/BinaryFile.h"

#include <algorithm>

#include "platform/TextFile.h"

namespace kelvorin::platform {

namespace {

// Bytes after which every binary file's reads fail; -1: never.
long long binaryReadFailureAfter = -1;

}  // namespace

void SetBinaryReadFailureAfter(long long bytes) { binaryReadFailureAfter = bytes < 0 ? -1 : bytes; }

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
    bytesRead_ = 0;
    budget_ = mode == Mode::Read ? -1 : WriteBudget(path);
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
    std::size_t want = size;
    if (binaryReadFailureAfter >= 0 && bytesRead_ + static_cast<long long>(size) > binaryReadFailureAfter) {
        want = static_cast<std::size_t>(std::max(0LL, binaryReadFailureAfter - bytesRead_));
    }
    const std::size_t n = std::fread(data, 1, want, file_.get());
    bytesRead_ += static_cast<long long>(n);
    return n == size;
}

bool BinaryFile::write(const void* data, std::size_t size) {
    std::FILE* file = stream();
    if (file == nullptr) return false;
    if (!SpendWriteBudget(budget_, size) || std::fwrite(data, 1, size, file) != size) failed_ = true;
    return !failed_;
}

bool BinaryFile::seek(long long offset) {
    if (file_ == nullptr || offset < 0) return false;
    return std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) == 0;
}

long long BinaryFile::size() {
    if (file_ == nullptr) return -1;
    std::FILE* file = file_.get();
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end;
}

}  // namespace kelvorin::platform
