#include "dm/DmAnnotation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "dm/DmReader.h"
#include "platform/Paths.h"
#include "support/ScratchDir.h"

namespace kelvorin::dm {
namespace {

TEST(MapAnnotationCode, MapsTheElevationCodesOnly) {
    struct Case {
        std::int16_t code;
        std::int16_t mapped;
    };
    const Case cases[] = {{7300, 7300}, {7301, 8173}, {7305, 8173}, {7312, 8173}, {7313, 8173},
                          {7319, 8173}, {7320, 7320}, {8110, 8110}, {-7305, -7305}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(MapAnnotationCode(c.code), c.mapped) << c.code;
}

// One DM sheet with annotations in, the expected intermediate file out, byte
// for byte (CR LF included).
struct GoldenCase {
    const char* dmFile;
    std::int16_t kanjiCode;
    const char* expectedFile;
    DmStatus status;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.dmFile << " kanji " << c.kanjiCode; }

class AnnotationGoldenTest : public test::ScratchDirTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(AnnotationGoldenTest, WritesTheExpectedIntermediateFile) {
    const GoldenCase& c = GetParam();
    PutFile(std::string("DM/") + c.dmFile, test::ReadFileBytes(test::TestDataPath(std::string("annot/") + c.dmFile)));
    const std::string dmPath = platform::MakePath(PathOf("DM"), c.dmFile);

    EXPECT_EQ(ConvertDmToIntermediate(dmPath.c_str(), PathOf("ZavTmp").c_str(), c.kanjiCode, 0), c.status);

    const std::string expected = test::ReadFileBytes(test::TestDataPath(std::string("annot/") + c.expectedFile));
    ASSERT_FALSE(expected.empty()) << c.expectedFile;
    EXPECT_EQ(FileBytes("ZavTmp"), expected);
    platform::RemoveFile(PathOf("ZavTmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Annotations, AnnotationGoldenTest,
    ::testing::Values(
        // Kind 1: JIS converted when the file is declared JIS, Shift JIS as read.
        GoldenCase{"kind1-jis.dm", 0, "kind1.expected", DmStatus::kDmOk},
        GoldenCase{"kind1-sjis.dm", 1, "kind1.expected", DmStatus::kDmOk},
        GoldenCase{"kind1-jis.dm", 1, "kind1-jis-unconverted.expected", DmStatus::kDmOk},
        // Kind 2: cut to the character count, never converted.
        GoldenCase{"kind2.dm", 0, "kind2.expected", DmStatus::kDmOk},
        // 25 two-byte characters (second piece 60.0 further), 50 one-byte at 30 degrees.
        GoldenCase{"split.dm", 0, "split.expected", DmStatus::kDmOk},
        // 80 characters over three records, continuations passed over, kind 3.
        GoldenCase{"continuation.dm", 0, "continuation.expected", DmStatus::kDmOk},
        // Vertical marks 1 and 2, codes 7300-7320, a record count of 0.
        GoldenCase{"marks-codes.dm", 0, "marks-codes.expected", DmStatus::kDmOk},
        // Line feeds of short records never break the entry's lines.
        GoldenCase{"line-feeds.dm", 0, "line-feeds.expected", DmStatus::kDmOk},
        // Texts beyond the text and conversion buffers, a negative count.
        GoldenCase{"limits.dm", 0, "limits.expected", DmStatus::kDmOk},
        // Failures: the entry stops after line 4, or after line 6.
        GoldenCase{"text-missing.dm", 0, "text-missing.expected", DmStatus::kDmAnnotationTextMissing},
        GoldenCase{"continuation-missing.dm", 0, "continuation-missing.expected",
                   DmStatus::kDmAnnotationContinuationMissing}),
    [](const ::testing::TestParamInfo<GoldenCase>& param) {
        std::string name = std::string(param.param.dmFile) + "_kanji" + std::to_string(param.param.kanjiCode);
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

}  // namespace
}  // namespace kelvorin::dm
