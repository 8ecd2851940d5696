#include "dm/DmReader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dm/DmRecords.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "dm/DmTestRecords.h"
#include "support/FileFaults.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

using test::ReadFileBytes;
using test::TestDataPath;

using test::Elem;
using test::Fields;
using test::Rec;
using test::Right;

// Record 1 (sheet name, header count), record 2 (corners 0..1000, unit),
// record 3 and the "H " record that ends the header search.
std::vector<std::string> Header(const std::string& unit = "") {
    return {Rec({{3, "09LD0000"}}), Rec({{1, "      0"}, {8, "      0"}, {15, "   1000"}, {22, "   1000"}, {45, unit}}),
            "third", "H "};
}

const char kSummary[] =
    "SUMMARY\r\n09LD0000\r\n800 600\r\n9\r\n0\r\n"
    "       0.000       0.000\r\n    1000.000       0.000\r\n    1000.000    1000.000\r\n"
    "       0.000    1000.000\r\n2500\r\n";

class DmReaderTest : public test::ScratchDirTest {
protected:
    // Writes the records (CR LF ends) as DM/T.SHI, converts them and returns
    // the intermediate file's bytes; the file itself is removed.
    std::string Convert(const std::vector<std::string>& records, dm::DmStatus expectedStatus = dm::DmStatus::kDmOk,
                        std::int16_t scaleOverride = 0) {
        std::string bytes;
        for (const std::string& r : records) bytes += r + "\r\n";
        PutFile("DM/T.SHI", bytes);
        return ConvertFile(expectedStatus, scaleOverride);
    }
    std::string ConvertFile(dm::DmStatus expectedStatus, std::int16_t scaleOverride = 0) {
        std::string dmPath = platform::MakePath(PathOf("DM"), "T.SHI");
        const dm::DmStatus status = ConvertDmToIntermediate(dmPath.c_str(), PathOf("ZavTmp").c_str(), 1, scaleOverride);
        EXPECT_EQ(status, expectedStatus) << dm::DmStatusText(status);
        std::string out = FileBytes("ZavTmp");
        platform::RemoveFile(PathOf("ZavTmp"));
        return out;
    }
    // The entries between the SUMMARY entry and the EOF line.
    std::string ConvertBody(const std::vector<std::string>& elements, const std::string& unit = "",
                            std::int16_t scaleOverride = 0) {
        std::vector<std::string> records = Header(unit);
        records.insert(records.end(), elements.begin(), elements.end());
        std::string out = Convert(records, dm::DmStatus::kDmOk, scaleOverride);
        std::size_t start = out.find("2500\r\n");
        if (start == std::string::npos || out.size() < start + 6 + 5 || out.substr(out.size() - 5) != "EOF\r\n") {
            ADD_FAILURE() << "not a complete intermediate file:\n" << out;
            return out;
        }
        return out.substr(start + 6, out.size() - 5 - start - 6);
    }
};

// Golden files: DM input and the intermediate file it must give, byte for byte.
TEST_F(DmReaderTest, GoldenFiles) {
    struct Case {
        const char* name;
        dm::DmStatus status;
    };
    const Case cases[] = {
        {"elements", dm::DmStatus::kDmOk},
        {"two_records", dm::DmStatus::kDmOk},
        {"empty", dm::DmStatus::kDmNoFirstRecord},
        {"one_record", dm::DmStatus::kDmNoSecondRecord},
        {"e1_short", dm::DmStatus::kDmLineRecordMissing},
        {"e2_short", dm::DmStatus::kDmValueLineRecordMissing},
        {"e3_short", dm::DmStatus::kDmCircleRecordMissing},
        {"e4_short", dm::DmStatus::kDmArcRecordMissing},
        {"e6_short", dm::DmStatus::kDmDirectionRecordMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CopyFileBytes(TestDataPath(std::string("dm/") + c.name + ".dm"), PathOf("DM/T.SHI"));
        std::string expectedPath = TestDataPath(std::string("dm/") + c.name + ".zav").string();
        std::string got = ConvertFile(c.status);
        if (std::getenv("KELVORIN_WRITE_GOLDEN") != nullptr) test::WriteFileBytes(expectedPath, got);
        EXPECT_EQ(got, ReadFileBytes(expectedPath));
    }
}

TEST_F(DmReaderTest, FilesThatCannotBeOpenedOrCreated) {
    PutFile("DM/T.SHI", "x\r\n");
    std::string dmPath = platform::MakePath(PathOf("DM"), "T.SHI");
    std::string noFolder = platform::MakePath(PathOf("missing"), "ZavTmp");
    EXPECT_EQ(ConvertDmToIntermediate(dmPath.c_str(), noFolder.c_str(), 1, 0), dm::DmStatus::kDmIntermediateNotCreated);
    EXPECT_FALSE(Exists(noFolder));

    std::string absent = platform::MakePath(PathOf("DM"), "NONE.SHI");
    PutFile("ZavTmp", "old contents\r\n");
    EXPECT_EQ(ConvertDmToIntermediate(absent.c_str(), PathOf("ZavTmp").c_str(), 1, 0), dm::DmStatus::kDmFileNotOpened);
    EXPECT_EQ(FileBytes("ZavTmp"), "") << "the intermediate file is replaced and stays empty";
    platform::RemoveFile(PathOf("ZavTmp"));
}

TEST_F(DmReaderTest, SummaryCarriesTheCornersAsRead) {
    std::string out = Convert({Rec({{3, "13AB0001"}}),
                               Rec({{1, " -50000"}, {8, "  -8000"}, {15, " -49700"}, {22, "  -7600"}})});
    EXPECT_EQ(out,
              "SUMMARY\r\n13AB0001\r\n800 600\r\n13\r\n0\r\n"
              "   -8000.000  -50000.000\r\n   -7600.000  -50000.000\r\n"
              "   -7600.000  -49700.000\r\n   -8000.000  -49700.000\r\n2500\r\nEOF\r\n");
}

TEST_F(DmReaderTest, ShortRecordOneGivesANameWithoutItsLineEnd) {
    std::string out = Convert({"  AB12", "      0"});
    EXPECT_EQ(out.substr(0, 21), "SUMMARY\r\nAB12\r\n800 60");
    // A lone CR before the line end is no part of the name either.
    PutFile("DM/T.SHI", "  CD\r\r\n      0\r\n");
    out = ConvertFile(dm::DmStatus::kDmOk);
    EXPECT_EQ(out.substr(0, 16), "SUMMARY\r\nCD\r\n800");
}

TEST_F(DmReaderTest, RecordOneShorterThanItsNameColumns) {
    // Records 1 of fewer than three characters have no name characters at
    // all: an empty name, zone 9, and the sheet still converts.
    struct Case {
        const char* record1;
        const char* name;
    };
    const Case cases[] = {{"", ""}, {"A", ""}, {"AB", ""}, {"ABC", "C"}, {"AB13", "13"}};
    for (const Case& c : cases) {
        std::string out = Convert({c.record1, "      0"});
        std::string zone = std::string(c.name) == "13" ? "13" : "9";
        EXPECT_EQ(out.substr(0, out.find("       0.000")),
                  std::string("SUMMARY\r\n") + c.name + "\r\n800 600\r\n" + zone + "\r\n0\r\n")
            << '"' << c.record1 << '"';
        EXPECT_EQ(out.substr(out.size() - 11), "2500\r\nEOF\r\n") << '"' << c.record1 << '"';
    }
    // A record 1 of two characters that is the whole file, without a line end.
    PutFile("DM/T.SHI", "AB");
    EXPECT_EQ(ConvertFile(dm::DmStatus::kDmNoSecondRecord), "");
}

TEST_F(DmReaderTest, IntermediateFileThatCannotBeWrittenOut) {
    // A conversion whose output is lost (disk full) is no success.
    PutFile("DM/T.SHI", "  09LD0000\r\n      0\r\n");
    std::string dmPath = platform::MakePath(PathOf("DM"), "T.SHI");
    test::SetWriteFailureAfter(0, "ZavTmp");
    EXPECT_EQ(ConvertDmToIntermediate(dmPath.c_str(), PathOf("ZavTmp").c_str(), 1, 0), dm::DmStatus::kDmIntermediateNotCreated);
    test::SetWriteFailureAfter(-1);
    std::filesystem::remove(PathOf("ZavTmp"));
}

TEST_F(DmReaderTest, ReadErrorAfterTheHeaderIsNotTheEndOfTheFile) {
    AllowLeftoverFiles();  // the failed conversion leaves its partial ZavTmp
    const std::string header = "  09LD0000\r\n      0\r\nH 21     1\r\n";
    PutFile("DM/T.SHI", header + "E2210100000100000000000   1   0\r\n");
    std::string dmPath = platform::MakePath(PathOf("DM"), "T.SHI");
    // The disk fails once the header has been read.
    test::SetReadFailureAfter(static_cast<long long>(header.size()));
    const dm::DmStatus failed = ConvertDmToIntermediate(dmPath.c_str(), PathOf("ZavTmp").c_str(), 1, 0);
    test::SetReadFailureAfter(-1);
    EXPECT_EQ(failed, dm::DmStatus::kDmReadFailed);
    // Without the failure the same file converts.
    EXPECT_EQ(ConvertDmToIntermediate(dmPath.c_str(), PathOf("ZavTmp").c_str(), 1, 0), dm::DmStatus::kDmOk);
    std::filesystem::remove(PathOf("ZavTmp"));
}

TEST(SheetFrameTest, ZoneAndSearchLimitFromRecordOne) {
    struct Case {
        const char* name;
        const char* count;
        int zone;
        int searchLimit;
    };
    const Case cases[] = {
        {"09LD1234", "  ", 9, 3}, {"13LD1234", " 0", 13, 3}, {"LD123456", " 2", 9, 9},
        {"00LD1234", "-5", 9, 3}, {"-1LD1234", "99", 9, 300}, {"1 LD1234", " 1", 1, 6},
    };
    for (const Case& c : cases) {
        dm::DmRecord r;
        std::string text = Rec({{3, c.name}, {66, c.count}}) + "\n";
        r.text = text.c_str();
        r.length = static_cast<int>(text.size());
        dm::SheetFrame frame;
        dm::ReadSheetRecord1(r, frame);
        EXPECT_STREQ(frame.sheetName, c.name);
        EXPECT_EQ(frame.zone, c.zone) << c.name;
        EXPECT_EQ(frame.searchLimit, c.searchLimit) << c.name;
    }
}

TEST(SheetFrameTest, UnitValueDivisorAndValueFactor) {
    struct Case {
        const char* unit;
        std::int16_t scaleOverride;
        int unitValue;
        double divisor;
        int valueFactor;
    };
    const Case cases[] = {
        {"   ", 0, 1000, 1.0, 1},    {"  0", 0, 1000, 1.0, 1},    {"-50", 0, 1000, 1.0, 1},
        {"999", 0, 1000, 1.0, 1},    {"  1", 0, 1, 1000.0, -1},  {"100", 0, 100, 10.0, 1},
        {"500", 0, 500, 2.0, 1},     {"500", 999, 500, 2.0, 100}, {"  1", 5, 1, 1000.0, 1},
        {"500", 1, 500, 2.0, -1},
    };
    for (const Case& c : cases) {
        dm::DmRecord r;
        std::string text = Rec({{1, "-45000"}, {8, "  30000"}, {45, c.unit}}) + "\n";
        r.text = text.c_str();
        r.length = static_cast<int>(text.size());
        dm::SheetFrame frame;
        dm::ReadSheetRecord2(r, c.scaleOverride, frame);
        EXPECT_EQ(frame.unitValue, c.unitValue) << c.unit;
        EXPECT_EQ(frame.divisor, c.divisor) << c.unit;
        EXPECT_EQ(frame.valueFactor, c.valueFactor) << c.unit << " override " << c.scaleOverride;
        if (std::string(c.unit) == "500") {
            dm::PlanePoint p = dm::MapDmPair(frame, 1000.0, 2000.0);
            EXPECT_EQ(p.x, 31000.0);
            EXPECT_EQ(p.y, -44500.0);
        }
    }
}

TEST_F(DmReaderTest, HeaderSearchDecidesWhereElementsStart) {
    const std::string line = Elem("E1", 2101, 2, 1, 1);
    const std::string coords = Fields({5, 7});
    const std::string entry = "LINE\r\n0 2101\r\n\"\"\r\n1\r\n       7.000       5.000    0\r\n";
    // Record 3 being an "H " record does not end the search; the "H " record
    // after it does, and the element that follows is converted.
    std::vector<std::string> records = {Rec({{3, "09LD0000"}}), "      0", "H ", "X", "H ", line, coords};
    std::string out = Convert(records);
    EXPECT_NE(out.find(entry), std::string::npos) << out;
    // Without an "H " record among the searchLimit (3) records after record
    // 3, the elements among them are not converted; the next one is.
    records = {Rec({{3, "09LD0000"}}), "      0", "third", line, coords, "X", line, coords};
    out = Convert(records);
    EXPECT_EQ(out.find("LINE"), out.rfind("LINE")) << out;
    EXPECT_NE(out.find(entry), std::string::npos) << out;
    // A header search that runs into the end of the file still ends normally.
    out = Convert({Rec({{3, "09LD0000"}}), "      0", "third"});
    EXPECT_EQ(out.substr(out.size() - 5), "EOF\r\n");
}

// A sheet that ends early is reported as sheet-truncated with the record
// that states what is missing: inside its header, inside an element's
// records, or before its last layer holds the elements its "H " record
// states. A sheet that holds what it states, or states no count, gives none.
TEST_F(DmReaderTest, SheetThatEndsEarlyIsReportedTruncated) {
    const std::string record1 = Rec({{3, "09LD0000"}, {66, "02"}});  // two further header records
    const std::string record2 = Header()[1];
    const std::string line = Elem("E1", 2101, 2, 2, 1);
    const std::string coords = Fields({5, 7, 9, 11});
    const std::string point = Elem("E5", 3509, 2, 1, 2);
    struct Case {
        const char* what;
        std::vector<std::string> records;
        dm::DmStatus status;
        int truncatedAt;  // record of the sheet-truncated warning; 0: none
    };
    const Case cases[] = {
        {"only records 1 and 2", {record1, record2}, dm::DmStatus::kDmOk, 2},
        {"the header ends before its further records", {record1, record2, "M", "N one"}, dm::DmStatus::kDmOk, 4},
        {"the header ends before any layer", {record1, record2, "M", "N one", "N two"}, dm::DmStatus::kDmOk, 5},
        {"an empty layer that states none", {record1, record2, "M", "N", "N", "H 21     0"}, dm::DmStatus::kDmOk, 0},
        {"a layer header record without a count", {record1, record2, "M", "N", "N", "H 21", line, coords},
         dm::DmStatus::kDmOk, 0},
        {"a layer that holds what it states", {record1, record2, "M", "N", "N", "H 21     1", line, coords},
         dm::DmStatus::kDmOk, 0},
        {"a layer that holds more than it states",
         {record1, record2, "M", "N", "N", "H 21     1", line, coords, line, coords}, dm::DmStatus::kDmOk, 0},
        {"the last layer ends early",
         {record1, record2, "M", "N", "N", "H 21     1", line, coords, "H 35     3", line, coords}, dm::DmStatus::kDmOk,
         9},
        {"a layer whose element record swallows the next element still holds both",
         {record1, record2, "M", "N", "N", "H 21     2", Elem("E1", 2101, 2, 2, 2), coords, point}, dm::DmStatus::kDmOk, 0},
        {"the file ends among a line's records",
         {record1, record2, "M", "N", "N", "H 21     1", Elem("E1", 2101, 2, 8, 2), coords},
         dm::DmStatus::kDmLineRecordMissing, 7},
        {"the file ends among a point's passed-over records",
         {record1, record2, "M", "N", "N", "H 35     1", point}, dm::DmStatus::kDmOk, 7},
        {"the file ends before an annotation's text record",
         {record1, record2, "M", "N", "N", "H 81     1", Elem("E7", 8131, 2, 4, 1)}, dm::DmStatus::kDmAnnotationTextMissing,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        for (const std::string& r : c.records) bytes += r + "\r\n";
        PutFile("DM/T.SHI", bytes);
        WarningCollector warnings;
        const std::string dmPath = platform::MakePath(PathOf("DM"), "T.SHI");
        EXPECT_EQ(ConvertDmToIntermediate(dmPath.c_str(), PathOf("ZavTmp").c_str(), 1, 0, &warnings), c.status);
        platform::RemoveFile(PathOf("ZavTmp"));
        std::vector<int> truncated;
        for (const Warning& w : warnings.warnings()) {
            if (w.kind == warn::kSheetTruncated) truncated.push_back(w.record);
        }
        EXPECT_EQ(truncated, c.truncatedAt == 0 ? std::vector<int>{} : std::vector<int>{c.truncatedAt});
    }
}

// The words of a truncated layer name the layer and both counts; those of a
// truncated element the records declared and read.
TEST_F(DmReaderTest, TruncatedSheetNamesTheLayerAndTheCounts) {
    PutFile("DM/T.SHI", Rec({{3, "09LD0000"}}) + "\r\n" + Header()[1] + "\r\nM\r\nH 21    40\r\n" + Elem("E1", 2101, 2, 2, 1) +
                            "\r\n" + Fields({5, 7, 9, 11}) + "\r\n" + Elem("E8", 2101, 2, 0, 3) + "\r\nX\r\n");
    WarningCollector warnings;
    const std::string dmPath = platform::MakePath(PathOf("DM"), "T.SHI");
    EXPECT_EQ(ConvertDmToIntermediate(dmPath.c_str(), PathOf("ZavTmp").c_str(), 1, 0, &warnings), dm::DmStatus::kDmOk);
    platform::RemoveFile(PathOf("ZavTmp"));
    ASSERT_EQ(warnings.count(warn::kSheetTruncated), 2);
    EXPECT_EQ(warnings.warnings()[0].message, "the file ends after 1 of the 3 records the element declares (layer 21)");
    EXPECT_EQ(warnings.warnings()[0].record, 7);
    EXPECT_EQ(warnings.warnings()[1].message,
              "the file ends early: the layer header record of layer 21 states 40 elements, the file holds 2 of "
              "them; the missing elements are not converted");
    EXPECT_EQ(warnings.warnings()[1].record, 4);
}

TEST_F(DmReaderTest, LongLinesArriveAsRecordsOfAHundredCharacters) {
    // A line of 150 characters: its characters 101-150 form a record of their
    // own, here an E1 element whose coordinate record follows.
    std::string longLine = std::string(100, 'x') + Elem("E1", 2101, 2, 1, 1);
    longLine.resize(150, ' ');
    std::string body = ConvertBody({longLine, Fields({1, 2})});
    EXPECT_EQ(body, "LINE\r\n0 2101\r\n\"\"\r\n1\r\n       2.000       1.000    0\r\n");
    // A line of exactly 100 characters is followed by a record holding only
    // its line feed, which is no element.
    std::string exact = Elem("E1", 2101, 2, 1, 1);
    exact.resize(100, ' ');
    body = ConvertBody({exact, Fields({3, 4})});
    // The coordinate record of the element is the line feed record: the point
    // reads 0, 0 and the real coordinate line is passed over as no element.
    EXPECT_EQ(body, "LINE\r\n0 2101\r\n\"\"\r\n1\r\n       0.000       0.000    0\r\n");
}

TEST_F(DmReaderTest, NulByteEndsARecordsText) {
    std::string line = Elem("E1", 2101, 2, 1, 1);
    std::string coords = Fields({1, 2}) + std::string(1, '\0') + Fields({9, 9});
    EXPECT_EQ(ConvertBody({line, coords}), "LINE\r\n0 2101\r\n\"\"\r\n1\r\n       2.000       1.000    0\r\n");
}

TEST_F(DmReaderTest, OutputDoesNotDependOnTheLocale) {
    // Under a locale with a decimal comma the fields still read with a
    // point and the coordinates are still written with one.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous != nullptr ? previous : "C";
    if (test::SetCommaLocale() == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    std::string out = Convert({Rec({{3, "09LD0000"}}), Rec({{1, "  -12.5"}, {8, " 1.25e3"}, {45, "500"}}), "third",
                               "H ", Elem("E1", 2101, 2, 1, 1), Fields({3, 5})});
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(out.find("\r\n    1250.000     -12.500\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\n    1252.500     -11.000    0\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace kelvorin
