#include "app/Messages.h"

#include <gtest/gtest.h>

#include <string>

#include "Warnings.h"
#include "batch/DmFileTable.h"

namespace kelvorin::test {
namespace {

// Japanese words: at least one character outside ASCII, and not the English
// words or the identifier they stand for.
void ExpectJapanese(const std::string& words, const std::string& english) {
    bool wide = false;
    for (const char c : words) wide = wide || static_cast<unsigned char>(c) >= 0x80;
    EXPECT_TRUE(wide) << english << ": " << words;
    EXPECT_EQ(words.find(english), std::string::npos) << english << ": " << words;
}

// Every failure of a sheet, reason for leaving a file out and warning kind
// has Japanese words of its own.
TEST(MessagesTest, EveryReasonAndWarningKindHasJapaneseWords) {
    for (const dm::DmStatus status : dm::kDmStatuses) ExpectJapanese(DmStatusWords(status), dm::DmStatusText(status));
    for (const IntermediateStatus status : kIntermediateStatuses) {
        ExpectJapanese(IntermediateStatusWords(status), DescribeIntermediateStatus(status));
    }
    for (const char* reason : {kNameTooLong, kNameNotShiftJis, kNameNotInCodePage}) {
        ExpectJapanese(LeftOutWords(reason), reason);
    }
    for (const char* reason : {kRefusalNotRegularFile, kRefusalNoBaseName}) ExpectJapanese(RefusalWords(reason), reason);
    EXPECT_EQ(RefusalWords("its output DXF/A.DXF belongs to a.SHI"),
              "出力ファイル DXF/A.DXF は a.SHI の出力と同じ名前のため変換しません");
    const char* kinds[] = {
        warn::kElementCutShort,   warn::kCountNotPositive, warn::kNumberMissing,      warn::kNumberInfinite,
        warn::kLineTooLong,       warn::kNoLineEnds,       warn::kUnknownTag,         warn::kNoHeaderRecord,
        warn::kLineSinglePoint,   warn::kArcFailed,        warn::kDirectionUnpaired,  warn::kTextCut,
        warn::kTextCharReplaced,  warn::kKanjiCodeSuspect, warn::kEntryMalformed,     warn::kEntryStringCut,
        warn::kGlyphMissing,      warn::kSymbolMissing,    warn::kSymbolFallbackMissing, warn::kStrokePointNotFinite,
        warn::kNoSummary,         "sheet-truncated",
    };
    for (const char* kind : kinds) ExpectJapanese(WarningKindWords(kind), kind);
    // The hint to try the other kanji code.
    EXPECT_EQ(WarningKindHint(warn::kKanjiCodeSuspect, 0), "漢字コードを「シフトＪＩＳ」にしてみてください");
    EXPECT_EQ(WarningKindHint(warn::kKanjiCodeSuspect, 1), "漢字コードを「ＪＩＳ」にしてみてください");
    EXPECT_EQ(WarningKindHint(warn::kTextCut, 0), "");
}

}  // namespace
}  // namespace kelvorin::test
