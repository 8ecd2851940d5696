/*
 * Checks a run request from three sides: what validation refuses or remarks on, who may hold the
 * run lock, and how the request maps onto the options record and back. Validation is driven by the
 * shared table of cases, each in a freshly made working directory, while the other two tests build
 * their requests by hand. The fixture supplies the smallest directory that validation accepts.
 */
#include "batch/RunRequest.h"

#include <gtest/gtest.h>

#include "batch/ConversionOptions.h"
#include "batch/RequestCases.h"
#include "platform/RunLock.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

class RunRequestTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        InstallDefFile("dxfhdr.txt");
        // An empty file will do, since the usable request of the table passes with it: validation
        // does not judge what a DM file holds.
        PutFile("DM/A.SHI", "");
    }
};

TEST_F(RunRequestTest, ValidatesTheTableOfRequests) {
    for (const test::RequestCase& c : test::RequestCases()) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.posixOnly) continue;
#endif
        // Every case starts from the same working directory.
        TearDown();
        // The case's directory is built and its folder() read only after this, so nothing prepared
        // for the case before can reach it.
        SetUp();
        if (c.prepare) c.prepare(dir());
        const RunRequest request = test::RequestOf(c, folder());
        const RunValidation validation = Validate(request, c.capabilities);
        std::vector<RefusalKind> kinds;
        for (const Refusal& refusal : validation.refusals) {
            kinds.push_back(refusal.kind);
            EXPECT_FALSE(refusal.english.empty());
            EXPECT_FALSE(refusal.japanese.empty());
        }
        EXPECT_EQ(kinds, c.refusals);
        // Only refusals decide whether a request is usable; a case that brings a notice must still
        // be ok.
        EXPECT_EQ(validation.ok(), c.refusals.empty());
        std::vector<NoticeKind> notices;
        for (const Notice& notice : validation.notices) notices.push_back(notice.kind);
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(RunRequestTest, TheLockIsTheRunsAlone) {
    RunRequest request;
    request.workingDirectory = folder();
    platform::RunLock first, second;
    EXPECT_FALSE(TakeRunLock(request, first).has_value());
    // The lock keeps out a second holder even within one process, and says so with a refusal, not
    // by waiting.
    const std::optional<Refusal> busy = TakeRunLock(request, second);
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->kind, RefusalKind::RunLockBusy);
    EXPECT_NE(busy->japanese.find("別の変換が実行中"), std::string::npos);
    first.release();
    // The lock object that was refused can be used again once the first has let go.
    EXPECT_FALSE(TakeRunLock(request, second).has_value());
}

TEST_F(RunRequestTest, MapsOntoTheOptionsRecordAndBack) {
    RunRequest request;
    request.mode = ConversionMode::Relative;
    request.extension = "DM";
    request.kanji = KanjiCode::ShiftJis;
    request.annotations = AnnotationStyle::Strokes;
    request.scale = "２５００";
    request.jobs = 3;
    ConversionOptions options;
    ApplyToOptions(request, options);
    EXPECT_EQ(options.mode, 3);
    EXPECT_STREQ(options.extension, "DM");
    EXPECT_EQ(options.kanjiCode, 1);
    EXPECT_EQ(options.annotationStyle, 1);
    EXPECT_EQ(options.symbolStyle, 0);
    EXPECT_EQ(options.outputScaling, 1);
    EXPECT_EQ(options.scaleDenominator, 2500.0);
    EXPECT_EQ(options.jobs, 3);

    const RunRequest back = RequestFromOptions(options, "work");
    EXPECT_EQ(back.workingDirectory, "work");
    EXPECT_EQ(back.mode, ConversionMode::Relative);
    EXPECT_EQ(back.kanji, KanjiCode::ShiftJis);
    EXPECT_EQ(back.annotations, AnnotationStyle::Strokes);
    // The text does not survive the round trip, only its value: the full-width digits went into
    // the record as 2500.0 and come back as plain ones.
    EXPECT_EQ(back.scale, std::optional<std::string>("2500"));
    EXPECT_EQ(ScaleDenominator(back), 2500.0);

    // A scale outside mode 3 draws at real length.
    request.mode = ConversionMode::PerSheet;
    // The record still holds scaling 1 and 2500.0 from the mode 3 request, and the request still
    // has its scale text, so both fields must be overwritten and not just left alone.
    ApplyToOptions(request, options);
    EXPECT_EQ(options.outputScaling, 0);
    EXPECT_EQ(options.scaleDenominator, 0.0);
}

}  // namespace
}  // namespace kelvorin
