// A failing disk for the tests: every test program links FileFaults.cpp in
// place of the program's own file budgets (no limit), so that a test can
// make the file readers and writers fail as a full or failing disk would.
#pragma once

#include <string>

namespace kelvorin::test {

// Every file writer (text or binary) opened from now on whose file is named
// `fileName` (the last path component; "" for every file) fails once it has
// written `bytes` bytes; a negative value turns the failure off.
void SetWriteFailureAfter(long long bytes, const std::string& fileName = {});

// Every text reader opened from now on whose file is named `fileName` (""
// for every file, and for a stream read from a pipe) fails with a read error
// once it has read `bytes` bytes; a negative value turns the failure off.
void SetReadFailureAfter(long long bytes, const std::string& fileName = {});

}  // namespace kelvorin::test
