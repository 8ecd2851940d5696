// Test seam for a full memory: a test binary that uses it replaces the
// nothrow array allocation, which then fails once for one size.
#pragma once

#include <cstddef>

namespace kelvorin::test {

// The next nothrow array allocation of exactly `bytes` bytes (not 0) returns
// nullptr; 0 turns the failure off.
void FailNextNothrowArrayOf(std::size_t bytes);

}  // namespace kelvorin::test
