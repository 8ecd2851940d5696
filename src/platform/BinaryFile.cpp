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
    const char* how = mode == Mode::Write ? "wb" : "ab";
    file_ = mode == Mode::Read ? OpenForReading(path) : FileHandle(std::fopen(path.c_str(), how));
    failed_ = false;
    bytesRead_ = 0;
    return file_ != nullptr;
}

bool BinaryFile::close() {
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
    if (file_ == nullptr) return false;
    if (std::fwrite(data, 1, size, file_.get()) != size) failed_ = true;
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
