// The element information through the real DM reader, section parser and
// replay: what a sink learns of each element, and that asking for it changes
// no byte of the intermediate file or the work files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dm/DmReader.h"
#include "dm/DmTestRecords.h"
#include "intermediate/ElementInfo.h"
#include "intermediate/EntitySink.h"
#include "intermediate/SectionParser.h"
#include "intermediate/WorkFileReplay.h"
#include "intermediate/WorkFiles.h"
#include "platform/Format.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

using test::Elem;
using test::Fields;
using test::Rec;
using test::Right;

// An element record with its serial number in columns 7-12.
std::string Serial(std::string record, int serial) {
    const std::string digits = std::to_string(serial);
    record.replace(6, 6, std::string(6 - digits.size(), '0') + digits);
    return record;
}

// An annotation: one-byte characters, its text record with the vertical
// mark, the angle field (columns 2-8) and size 300, spacing 10.
std::vector<std::string> Annotation(int serial, int code, const std::string& text, const std::string& angle,
                                    bool vertical = false) {
    std::string element = Serial(Elem("E7", code, 2, static_cast<int>(text.size()), 1), serial);
    element = Rec({{1, element}, {24, "2"}, {36, Right(500, 7)}, {43, Right(700, 7)}});
    const std::string style = Rec({{1, vertical ? "1" : "0"}, {2, angle}, {9, Right(300, 5)}, {14, Right(10, 5)},
                                   {19, " 0"}, {21, text}});
    return {element, style};
}

// A sheet of 1:2500 titled 緑ケ丘一丁目 (JIS pairs) holding one element of
// every kind that the replay hands on, and a single-point line that the
// parser drops, between two lines of the same code.
std::string Sheet() {
    std::vector<std::string> records = {
        Rec({{1, "I "}, {3, "09LD351 "}, {11, "NP%15V0lCzL\\"}, {31, "20230920"}, {39, Right(2500, 8)}, {66, "00"}}),
        " -40500 -20000 -39000 -18000                999",
        "M PLANE RECTANGULAR ZONE IX",
        "H 11     1",
        Serial(Elem("E1", 3101, 2, 5, 1), 11),
        Fields({100, 100, 100, 200, 200, 200, 200, 100, 100, 100}),
        Serial(Elem("E2", 2101, 2, 2, 1), 12),
        Fields({0, 0, 50, 50}),
        Serial(Elem("E2", 2101, 2, 1, 1), 13),
        Fields({10, 10}),
        Serial(Elem("E2", 2101, 2, 2, 1), 14),
        Fields({60, 60, 70, 70}),
        Rec({{1, Serial(Elem("E5", 7301, 2, 1, 0, 12345), 15)}, {36, Right(300, 7)}, {43, Right(400, 7)}}),
        Serial(Elem("E6", 5101, 2, 4, 1), 16),
        Fields({0, 0, 1, 3, 10, 10, 20, 10}),
    };
    for (const std::string& r : Annotation(17, 8131, "SHORT", "12.3456")) records.push_back(r);
    for (const std::string& r : Annotation(18, 8110, std::string(30, 'A') + std::string(20, 'B'), "  45.0")) {
        records.push_back(r);
    }
    for (const std::string& r : Annotation(19, 8131, "TATE", "   0.0", true)) records.push_back(r);
    std::string bytes;
    for (const std::string& r : records) bytes += r + "\r\n";
    return bytes;
}

// Records each call as a line.
class RecordingSink final : public EntitySink {
public:
    explicit RecordingSink(bool whole) : whole_(whole) {}
    void polyline(const PolylineEntity& line) override {
        calls.push_back("line " + std::to_string(line.code) + Element(line.element));
    }
    void text(const TextEntity& t) override {
        calls.push_back("text " + std::to_string(t.code) + " piece " + std::to_string(t.piece) + " " + t.text +
                        " angle " + platform::FixedString(t.exactAngle, 4) + Element(t.element));
    }
    void point(const PointEntity& p) override {
        calls.push_back("point " + std::to_string(p.code) + " angle " + platform::FixedString(p.exactAngle, 6) +
                        Element(p.element));
    }
    void sheet(const SheetInfo& info) override { calls.push_back("sheet " + info.title + " 1:" + std::to_string(info.scale)); }
    bool wholeAnnotations() const override { return whole_; }

    std::vector<std::string> calls;

private:
    static std::string Element(const ElementInfo* e) {
        if (e == nullptr) return " -";
        std::string s = " E" + std::to_string(e->kind) + " #" + std::to_string(e->serial);
        if (e->hasAngle) s += " dm-angle";
        if (e->kind == 7) s += " pieces " + std::to_string(e->pieces);
        return s;
    }
    bool whole_;
};

class ElementInfoTest : public test::ScratchDirTest {
protected:
    // Converts the sheet and replays it into a recording sink; with
    // elementInfo the DM reader writes the element work file.
    std::vector<std::string> Replay(bool elementInfo, bool whole) {
        PutFile("DM/A.SHI", Sheet());
        const dm::DmStatus read =
            elementInfo ? ConvertDmWithElementInfo(PathOf("DM/A.SHI").c_str(), PathOf("ZavTmp").c_str(), PathOf(kElementWorkFileName).c_str(), 0, 0)
                        : ConvertDmToIntermediate(PathOf("DM/A.SHI").c_str(), PathOf("ZavTmp").c_str(), 0, 0);
        EXPECT_EQ(read, dm::DmStatus::kDmOk);
        zav = FileBytes("ZavTmp");
        SectionParserContext parser;
        parser.workFolder = folder();
        parser.elementInfo = elementInfo;
        SheetExtents extents;
        EXPECT_EQ(ParseIntermediateFile(parser, PathOf("ZavTmp").c_str(), &extents), IntermediateStatus::kIntermediateConverted);
        work = FileBytes(kLineWorkFileName) + FileBytes(kTextFigureWorkFileName) + FileBytes(kPointWorkFileName);
        RecordingSink sink(whole);
        EXPECT_EQ(ReplayWorkFiles(parser, sink), IntermediateStatus::kIntermediateConverted);
        RemoveWorkFiles(folder());
        RemoveElementWorkFile(folder());
        std::remove(PathOf("ZavTmp").c_str());
        return sink.calls;
    }
    std::string zav;
    std::string work;
};

TEST_F(ElementInfoTest, EachEntityCarriesItsElementKindSerialAndTheDmAngle) {
    const std::vector<std::string> expected = {
        // Shift JIS of 緑ケ丘一丁目.
        "sheet \x97\xce\x83\x50\x8b\x75\x88\xea\x92\x9a\x96\xda 1:2500",
        "line 3101 E1 #11",
        "line 2101 E2 #12",
        "line 2101 E2 #14",
        "text 8131 piece 0 SHORT angle 12.3456 E7 #17 dm-angle pieces 1",
        "text 8110 piece 0 " + std::string(30, 'A') + std::string(10, 'B') + " angle 45.0000 E7 #18 dm-angle pieces 2",
        "text 8110 piece 1 " + std::string(10, 'B') + " angle 45.0000 E7 #18 dm-angle pieces 2",
        "text 8131 piece 0 TATE angle 0.0000 E7 #19 dm-angle pieces 1",
        "point 7301 angle 0.000000 E5 #15",
        // atan2(1, 3) in degrees, not rounded to the intermediate file's
        // three decimals.
        "point 5101 angle 18.434949 E6 #16 dm-angle",
        "point 5101 angle 90.000000 E6 #16 dm-angle",
    };
    EXPECT_EQ(Replay(true, false), expected);
}

TEST_F(ElementInfoTest, ASinkOfWholeAnnotationsGetsEachAnnotationOnceWithItsWholeText) {
    std::vector<std::string> texts;
    for (const std::string& call : Replay(true, true)) {
        if (call.rfind("text ", 0) == 0) texts.push_back(call);
    }
    const std::vector<std::string> expected = {
        "text 8131 piece 0 SHORT angle 12.3456 E7 #17 dm-angle pieces 1",
        "text 8110 piece 0 " + std::string(30, 'A') + std::string(20, 'B') + " angle 45.0000 E7 #18 dm-angle pieces 2",
        "text 8131 piece 0 TATE angle 0.0000 E7 #19 dm-angle pieces 1",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(ElementInfoTest, AskingForItChangesNoByteOfTheIntermediateOrWorkFiles) {
    const std::vector<std::string> without = Replay(false, true);
    const std::string zavWithout = zav;
    const std::string workWithout = work;
    Replay(true, true);
    EXPECT_EQ(zav, zavWithout);
    EXPECT_EQ(work, workWithout);
    // Without it the entities come as today: no element, the split
    // annotation as two texts, angles as the intermediate file holds them.
    const std::vector<std::string> expected = {
        "line 3101 -",
        "line 2101 -",
        "line 2101 -",
        "text 8131 piece 0 SHORT angle 12.3460 -",
        "text 8110 piece 0 " + std::string(30, 'A') + std::string(10, 'B') + " angle 45.0000 -",
        "text 8110 piece 0 " + std::string(10, 'B') + " angle 45.0000 -",
        "text 8131 piece 0 TATE angle 0.0000 -",
        "point 7301 angle 0.000000 -",
        "point 5101 angle 18.435000 -",
        "point 5101 angle 90.000000 -",
    };
    EXPECT_EQ(without, expected);
}

TEST_F(ElementInfoTest, ADamagedElementWorkFileLeavesTheRestWithoutInformation) {
    PutFile("DM/A.SHI", Sheet());
    ASSERT_EQ(ConvertDmWithElementInfo(PathOf("DM/A.SHI").c_str(), PathOf("ZavTmp").c_str(), PathOf(kElementWorkFileName).c_str(), 0, 0), dm::DmStatus::kDmOk);
    // Cut inside the second line's record: the first line keeps its own.
    const std::string element = FileBytes(kElementWorkFileName);
    PutFile(kElementWorkFileName, element.substr(0, 5 + 2 + 12 + 4 + 26 + 10));
    SectionParserContext parser;
    parser.workFolder = folder();
    parser.elementInfo = true;
    SheetExtents extents;
    ASSERT_EQ(ParseIntermediateFile(parser, PathOf("ZavTmp").c_str(), &extents), IntermediateStatus::kIntermediateConverted);
    RecordingSink sink(true);
    ASSERT_EQ(ReplayWorkFiles(parser, sink), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(sink.calls[1], "line 3101 E1 #11");
    EXPECT_EQ(sink.calls[2], "line 2101 -");
    EXPECT_EQ(sink.calls[3], "line 2101 -");
    RemoveWorkFiles(folder());
    RemoveElementWorkFile(folder());
    std::remove(PathOf("ZavTmp").c_str());
}

}  // namespace
}  // namespace kelvorin
