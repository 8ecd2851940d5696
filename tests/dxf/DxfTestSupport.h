// Shared set-up of the DXF writer tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dxf/DxfFrame.h"
#include "stroke/SymbolLibrary.h"
#include "support/ScratchDir.h"

namespace kelvorin::test {

// Scratch directory with a fresh DXF output state whose stroke data holds
// no font and no library until a test loads them.
class DxfTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        state_.strokes = &strokes_;
        state_.directory = folder();
    }

    StrokeData strokes_;
    DxfOutputState state_;

    static std::string Golden(const std::string& name) { return ReadFileBytes(TestDataPath("dxf/" + name)); }
};

// The groups of a writer's output as (code line, value) pairs.
inline std::vector<std::pair<std::string, std::string>> Groups(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> groups;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t codeEnd = bytes.find("\r\n", at);
        std::size_t valueEnd = bytes.find("\r\n", codeEnd + 2);
        if (codeEnd == std::string::npos || valueEnd == std::string::npos) break;
        groups.emplace_back(bytes.substr(at, codeEnd - at), bytes.substr(codeEnd + 2, valueEnd - codeEnd - 2));
        at = valueEnd + 2;
    }
    return groups;
}

// Byte-for-byte comparison that names the first differing offset.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "bytes differ at offset " << at << " (sizes " << actual.size() << " and "
                                         << expected.size() << ")\nactual:   "
                                         << ::testing::PrintToString(actual.substr(at > 20 ? at - 20 : 0, 60))
                                         << "\nexpected: "
                                         << ::testing::PrintToString(expected.substr(at > 20 ? at - 20 : 0, 60));
}

}  // namespace kelvorin::test
