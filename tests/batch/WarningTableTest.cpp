// The damaged DM sheets of tests/data/warnings, one per warning kind, through
// the whole conversion: each must report its kinds at its records, and its
// DXF must be byte for byte what the conversion wrote before it reported
// anything (the golden files were written then).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "batch/ConversionRun.h"
#include "stroke/SymbolLibrary.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

namespace fs = std::filesystem;

// Kind -> the first record numbers reported for it.
using Kinds = std::map<std::string, std::vector<int>>;

// One row of the table. The members after kinds have defaults, so a row names them only as far as
// it departs from them: {"glyph-missing", ..., true, 1} sets annotationStyle to 1 and leaves
// symbolStyle and kanjiCode at 0.
struct Case {
    const char* sheet;  // tests/data/warnings/<sheet>.dm
    Kinds kinds;
    bool converts = true;
    int annotationStyle = 0;
    int symbolStyle = 0;
    int kanjiCode = 0;
};

// Gathers what the batch reports about the single sheet that Check puts in DM, which is why both
// callbacks ignore the sheet number. A fresh one is needed for each run, since kinds only grows.
class Recorder final : public BatchObserver {
public:
    // If this callback does not come, converted keeps its false, so a sheet that never gets to the
    // DXF step counts as not converted.
    void dxfConverted(int, IntermediateStatus status) override { converted = status == IntermediateStatus::kIntermediateConverted; }
    void sheetWarnings(int, const WarningCollector& warnings) override {
        for (const WarningKindCount& k : warnings.kinds()) kinds[k.kind] = k.firstRecords;
        total = warnings.total();
    }
    Kinds kinds;
    int total = 0;
    bool converted = false;
};

class WarningTableTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // A small template of its own: the golden files hold what the
        // entities became, not the shipped tables.
        PutFile("Def/dxfhdr.txt", test::ReadFileBytes(test::TestDataPath("intermediate/dxfhdr-small.txt")));
        // The stroke files are there for every case, because Check loads them before it looks at
        // the styles, and the glyph-missing and symbol-missing rows are about single glyphs, not
        // absent files.
        for (const char* name : {"kstidx.bin", "kstrok.bin", "dmstidx.bin", "dmhcode.bin", "dmstrok.bin"}) {
            InstallDefFile(name);
        }
    }

    // Converts one sheet from a clean start and compares warnings, outcome and bytes. DXF is
    // emptied so that the S.DXF of the case before cannot pass for this one's, and DM so that
    // S.SHI is the only entry listed. A failed ASSERT leaves only this function; the loop over the
    // cases goes on.
    void Check(const Case& c) {
        SCOPED_TRACE(c.sheet);
        fs::remove_all(dir() / "DXF");
        fs::create_directory(dir() / "DXF");
        fs::remove_all(dir() / "DM");
        fs::create_directory(dir() / "DM");
        const fs::path data = test::TestDataPath(std::string("warnings/") + c.sheet);
        PutFile("DM/S.SHI", test::ReadFileBytes(data.string() + ".dm"));
        ConversionRun run(folder());
        LoadStrokeData(run.strokes, PathOf("Def"));
        int count = 0;
        DmFileName* names = nullptr;
        std::int16_t* selected = nullptr;
        ASSERT_EQ(ListDmFiles(run.table, run.directory, "SHI", &count, &names, &selected), ListDmFilesStatus::kListFilled);
        // DM holds one file, so entry 0 is the sheet.
        selected[0] = 1;
        SetConversionMode(run.options, 1);
        SetInputSettings(run.options, static_cast<std::int16_t>(c.kanjiCode), "SHI");
        SetConversionOptions(run.options, c.annotationStyle, c.symbolStyle, 0, 0.0);
        Recorder recorder;
        RunBatchConversion(run, &recorder);
        // The strokes are released only after the run, which draws from them.
        FreeStrokeData(run.strokes);
        EXPECT_EQ(recorder.kinds, c.kinds);
        EXPECT_EQ(recorder.converted, c.converts);
        const std::string golden = data.string() + ".dxf";
        if (c.converts) {
            ASSERT_TRUE(fs::exists(golden));
            // Compared inside EXPECT_TRUE so that a mismatch prints the golden file's name and not
            // two whole drawings.
            EXPECT_TRUE(FileBytes("DXF/S.DXF") == test::ReadFileBytes(golden)) << "the DXF differs from " << golden;
        } else {
            EXPECT_FALSE(Exists("DXF/S.DXF"));
            // A sheet expected to fail must have no golden file either, which keeps the table and
            // the data folder in step.
            EXPECT_FALSE(fs::exists(golden));
        }
        // A sheet that fails in the DM reader leaves its intermediate file.
        fs::remove(dir() / "ZavTmp");
    }
};

TEST_F(WarningTableTest, EachDamagedSheetReportsItsKindsAndKeepsItsBytes) {
    // The expected map is compared whole, so a row also lists the kinds that follow from the
    // damage: the overlong line gives four number-missing at record 6 and an unknown-tag at record
    // 7. A record stands once for each warning, as in 6, 8, 8. The sheet's name need not be a
    // kind: corner-missing reports number-missing.
    const Case cases[] = {
        {"element-cut-short", {{"element-cut-short", {6}}}},
        {"count-not-positive", {{"count-not-positive", {6, 8, 8}}}},
        {"number-missing", {{"number-missing", {7, 9, 9}}}},
        {"number-infinite", {{"number-infinite", {7}}}},
        {"corner-missing", {{"number-missing", {2}}}},
        {"line-too-long", {{"line-too-long", {6}}, {"number-missing", {6, 6, 6, 6}}, {"unknown-tag", {7}}}},
        {"no-line-ends", {{"no-line-ends", {1}}, {"line-too-long", {1}}, {"no-header-record", {1}}}, false},
        {"unknown-tag", {{"unknown-tag", {6}}}},
        {"no-header-record", {{"no-header-record", {4}}, {"unknown-tag", {7, 8}}}},
        {"line-single-point", {{"line-single-point", {6}}}},
        {"arc-failed", {{"arc-failed", {6}}}},
        {"direction-unpaired", {{"direction-unpaired", {6}}}},
        {"text-cut", {{"text-cut", {6}}}},
        {"text-char-replaced", {{"text-char-replaced", {6}}}},
        {"kanji-code-suspect", {{"kanji-code-suspect", {6}}}},
        {"kanji-code-declared-sjis", {{"kanji-code-suspect", {6}}}, true, 0, 0, 1},
        {"entry-malformed", {{"element-cut-short", {6}}, {"entry-malformed", {0}}}, false},
        {"entry-string-cut", {{"entry-string-cut", {0}}}},
        {"glyph-missing", {{"glyph-missing", {0}}}, true, 1},
        {"symbol-missing", {{"symbol-missing", {0}}}, true, 0, 1},
        {"sheet-truncated", {{"sheet-truncated", {6}}}},
        {"sheet-truncated-in-element", {{"number-missing", {11}}, {"sheet-truncated", {6}}}},
    };
    for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace kelvorin
