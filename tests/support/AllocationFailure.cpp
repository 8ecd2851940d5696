/*
 * Replaces the program's nothrow array new: an allocation of the armed size returns nullptr once,
 * others go to the throwing form, whose exception becomes nullptr.
 */
#include "support/AllocationFailure.h"

#include <new>

namespace {
std::size_t failSize = 0;
}  // namespace

namespace kelvorin::test {
void FailNextNothrowArrayOf(std::size_t bytes) { failSize = bytes; }
}  // namespace kelvorin::test

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (size != 0 && size == failSize) {
        failSize = 0;
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
