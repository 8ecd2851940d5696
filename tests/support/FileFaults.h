// A failing disk for the tests: every test program links FileFaults.cpp in
// place of the program's own file budgets (no limit), so that a test can
// make the file readers and writers fail as a full or failing disk would.
#pragma once

#include <string>

#include "platform/FileAccess.h"

namespace kelvorin::test {

// Every file writer (text or binary) opened from now on whose file is named
// `fileName` (the last path component; "" for every file) fails once it has
// written `bytes` bytes; a negative value turns the failure off.
void SetWriteFailureAfter(long long bytes, const std::string& fileName = {});

// Every reader of the kind `reader` (text readers unless told) opened from
// now on whose file is named `fileName` ("" for every file, and for a stream
// read from a pipe) fails with a read error once it has read `bytes` bytes;
// a negative value turns the failure off for that kind of reader. A file
// whose binary reads fail is never mapped (platform::MappedFile), so that
// its reader meets the failure.
void SetReadFailureAfter(long long bytes, platform::ReaderKind reader = platform::ReaderKind::Text,
                         const std::string& fileName = {});

}  // namespace kelvorin::test
