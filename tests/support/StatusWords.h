// A check for the words of a status enumeration, for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace kelvorin::test {

// Every status of `statuses` (the enumeration's list of all its values) has
// words of its own, and `unlisted`, a value that is no status, has the words
// "unknown status".
template <typename Status, std::size_t N>
void ExpectWordsOfTheirOwn(const Status (&statuses)[N], const char* (*describe)(Status), Status unlisted) {
    std::set<std::string> seen;
    for (Status status : statuses) {
        const auto number = static_cast<std::int64_t>(status);
        const std::string words = describe(status);
        EXPECT_NE(words, "unknown status") << number;
        EXPECT_TRUE(seen.insert(words).second) << number << ": " << words;
    }
    EXPECT_STREQ(describe(unlisted), "unknown status");
}

}  // namespace kelvorin::test
