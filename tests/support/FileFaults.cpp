/*
 * Keeps one failure setting each for writes, text reads and binary reads, shared by the whole
 * process. The test functions fill them, and WriteBudget and ReadBudget answer from them with a
 * byte count for a path, or -1 for no limit. A setting stays until the next call for the same kind
 * replaces it.
 */
#include "support/FileFaults.h"

#include "platform/FileAccess.h"

namespace {

struct Failure {
    long long after = -1;  // bytes; -1: never
    std::string fileName;  // "" for every file
};

Failure writeFailure;
Failure textReadFailure;
Failure binaryReadFailure;

void Set(Failure& failure, long long bytes, const std::string& fileName) {
    failure.after = bytes < 0 ? -1 : bytes;
    failure.fileName = fileName;
}

long long BudgetOf(const Failure& failure, const std::string& path) {
    if (failure.after < 0) return -1;
    if (failure.fileName.empty()) return failure.after;
    // Cuts at the last separator of either style, so "a\b/c.bin" gives "c.bin"; a path without one
    // is the name itself.
    const std::size_t cut = path.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name == failure.fileName ? failure.after : -1;
}

}  // namespace

namespace kelvorin::platform {

long long WriteBudget(const std::string& path) { return BudgetOf(writeFailure, path); }

long long ReadBudget(const std::string& path, ReaderKind reader) {
    return BudgetOf(reader == ReaderKind::Binary ? binaryReadFailure : textReadFailure, path);
}

}  // namespace kelvorin::platform

namespace kelvorin::test {

void SetWriteFailureAfter(long long bytes, const std::string& fileName) { Set(writeFailure, bytes, fileName); }

void SetReadFailureAfter(long long bytes, platform::ReaderKind reader, const std::string& fileName) {
    Set(reader == platform::ReaderKind::Binary ? binaryReadFailure : textReadFailure, bytes, fileName);
}

}  // namespace kelvorin::test
