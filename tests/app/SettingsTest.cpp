/*
 * Checks how settings are kept between two starts of the program. LoadSettings sets defaults,
 * reads curInf.bin over them and loads the stroke files; SaveSettings writes the kanji code and
 * extension back, frees the stroke files and releases the file table. The output choices live in a
 * text file of their own, read and written by a separate pair of functions. The files are real
 * ones in a scratch folder, while the stroke files are doubles that count loads and frees.
 */
#include "app/Settings.h"
#include "app/OutputChoices.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "Doubles.h"
#include "batch/ConversionOptions.h"
#include "batch/ConversionRun.h"
#include "batch/DmFileTable.h"
#include "support/ScratchDir.h"

namespace kelvorin::test {
namespace {

using namespace std::string_literals;

class SettingsTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // The settings files are looked for in the run's directory, so it has to point to the
        // scratch folder before anything is loaded or saved.
        run_.directory = folder();
        ResetDoubles();
    }

    ConversionRun run_;

    std::string StoredExtension() {
        std::int16_t code = 0;
        char extension[8];
        GetInputSettings(run_.options, &code, extension);
        // The search for the terminator stops after eight bytes. An extension stored without one
        // would come back too long and fail the comparison, not read past the buffer.
        return std::string(extension, strnlen(extension, sizeof extension));
    }
    int StoredKanjiCode() {
        std::int16_t code = 0;
        char extension[8];
        GetInputSettings(run_.options, &code, extension);
        return code;
    }
};

TEST_F(SettingsTest, FirstStartUsesDefaultsAndExitCreatesTheFile) {
    // Values other than the defaults, so that 0 and "SHI" afterwards prove that loading sets them
    // even without a file.
    SetInputSettings(run_.options, 1, "XYZ");
    LoadSettings(run_);
    EXPECT_EQ(StoredKanjiCode(), 0);
    EXPECT_EQ(StoredExtension(), "SHI");
    EXPECT_EQ(StrokeCalls().loads, 1);

    SaveSettings(run_);
    EXPECT_EQ(StrokeCalls().frees, 1);
    // Ten bytes: two for the kanji code, low byte first, and eight for the extension, filled up
    // with zeros. The s suffix keeps the zeros inside the literal.
    EXPECT_EQ(FileBytes("curInf.bin"), "\x00\x00SHI\x00\x00\x00\x00\x00"s);
}

TEST_F(SettingsTest, StoredBlockIsReadOverTheDefaults) {
    struct Case {
        std::string bytes;
        int kanjiCode;
        const char* extension;
    };
    // The bytes replace the defaults one by one. "X" after the code overwrites only the S of SHI
    // and gives XHI; a lone 5 is the low byte of the code, whose high byte stays 0. Eight letters
    // lose the last one to the terminator. Some literals are split because a hex escape would
    // swallow a following D or A.
    const Case cases[] = {
        {"\x01\x00" "DM\x00\x00\x00\x00\x00\x00"s, 1, "DM"},
        {"\x01\x00" "DM\x00HI\x00\x00\x00"s, 1, "DM"},              // remains of a longer extension
        {"\x01\x00X"s, 1, "XHI"},                                  // shorter file: only its bytes count
        {"\x05"s, 5, "SHI"},                                       // half a kanji code
        {""s, 0, "SHI"},                                           // empty file
        {"\xff\xff" "ABCDEFG\x00" "trailing"s, -1, "ABCDEFG"},      // longer file: 10 bytes count
        {"\x00\x00" "ABCDEFGH"s, 0, "ABCDEFG"},                    // field without terminator
    };
    // Nothing is reset between the rows: XHI is followed by a row that expects SHI, so each load
    // has to start from the defaults.
    for (const Case& c : cases) {
        PutFile("curInf.bin", c.bytes);
        LoadSettings(run_);
        EXPECT_EQ(StoredKanjiCode(), c.kanjiCode) << "file of " << c.bytes.size() << " bytes";
        EXPECT_EQ(StoredExtension(), c.extension) << "file of " << c.bytes.size() << " bytes";
    }
}

TEST_F(SettingsTest, UnreadableSettingsFileKeepsTheDefaults) {
    // A folder of that name exists but cannot be read as a file, which differs from the missing
    // file of a first start.
    std::filesystem::create_directory(dir() / "curInf.bin");
    SetInputSettings(run_.options, 1, "XYZ");
    LoadSettings(run_);
    EXPECT_EQ(StoredKanjiCode(), 0);
    EXPECT_EQ(StoredExtension(), "SHI");
    EXPECT_EQ(StrokeCalls().loads, 1);
}

TEST_F(SettingsTest, ExitWritesTheSettingsOfTheRun) {
    LoadSettings(run_);
    SetInputSettings(run_.options, 1, "DM");
    SaveSettings(run_);
    const std::string bytes = FileBytes("curInf.bin");
    ASSERT_EQ(bytes.size(), 10u);
    // Only the part up to the terminator is fixed; the bytes behind it may hold anything.
    EXPECT_EQ(bytes.substr(0, 5), "\x01\x00" "DM\x00"s);
}

TEST_F(SettingsTest, ExitReleasesTheFileTable) {
    PutFile("DM/A123.SHI", "x");
    int count = 0;
    DmFileName* names = nullptr;
    std::int16_t* selected = nullptr;
    // Requires a filled table first, otherwise the checks after saving would pass on a table that
    // was never held.
    ASSERT_EQ(ListDmFiles(run_.table, run_.directory, "SHI", &count, &names, &selected), ListDmFilesStatus::kListFilled);
    SaveSettings(run_);
    EXPECT_FALSE(run_.table.held);
    EXPECT_EQ(run_.table.count, 0);
}

TEST_F(SettingsTest, UnwritableSettingsFileLosesOnlyTheSettings) {
    // A folder in the way makes curInf.bin impossible to create, even as root.
    std::filesystem::create_directory(dir() / "curInf.bin");
    PutFile("DM/A123.SHI", "x");
    int count = 0;
    DmFileName* names = nullptr;
    std::int16_t* selected = nullptr;
    ASSERT_EQ(ListDmFiles(run_.table, run_.directory, "SHI", &count, &names, &selected), ListDmFilesStatus::kListFilled);

    // The failed write must not end the function early: the stroke files and the table still have
    // to be released.
    SaveSettings(run_);
    EXPECT_EQ(StrokeCalls().frees, 1);
    EXPECT_FALSE(run_.table.held);
    EXPECT_TRUE(std::filesystem::is_directory(dir() / "curInf.bin"));
}

// The options file: each line sets what it names, and what it cannot set
// keeps its default; what is written is read back the same.
TEST_F(SettingsTest, OptionsFileKeepsTheDefaultsOfWhatItCannotSet) {
    struct Case {
        const char* what;
        std::string file;
        OutputChoices expected;
    };
    OutputChoices everything;
    everything.format = OutputChoices::Format::GeoPackage;
    everything.datum = OutputChoices::Datum::Tokyo;
    everything.declareCodepage = everything.layerStyles = everything.heights = everything.strict = true;
    everything.styled = true;
    everything.writeReport = true;
    everything.reportName = "run.json";
    // Expected from the third row, where heights=1 is the only line that takes effect. Words such
    // as on and yes do not switch anything on, and the later line without an equals sign does not
    // undo it.
    OutputChoices heightsOnly;
    heightsOnly.heights = true;
    const Case cases[] = {
        {"no file", "", OutputChoices{}},
        {"every key, LF line ends",
         "format=gpkg\ndatum=tokyo\ndeclare-codepage=1\nlayer-styles=1\nstyled=1\nheights=1\nstrict=1\nreport=1\n"
         "report-file=run.json",
         everything},
        {"unknown keys and values, a folder in the report name, no equals sign",
         "format=pdf\r\ndatum=wgs84\r\nstyled=on\r\nstrict=yes\r\nheights=1\r\ncolour=red\r\nreport-file=../x.json\r\nheights\r\n",
         heightsOnly},
    };
    for (const Case& c : cases) {
        // The row before saved its choices to this file, and the row without a file needs it gone.
        std::filesystem::remove(dir() / "kelvorin-options.txt");
        if (!c.file.empty()) PutFile("kelvorin-options.txt", c.file);
        EXPECT_EQ(LoadOutputChoices(run_), c.expected) << c.what;
        ASSERT_TRUE(SaveOutputChoices(run_, c.expected)) << c.what;
        EXPECT_EQ(LoadOutputChoices(run_), c.expected) << c.what << ": read back";
    }
    // Shows the file saved by the last row: every key is written, defaults included, and the lines
    // end in CR LF although LF alone is also read.
    EXPECT_EQ(FileBytes("kelvorin-options.txt"),
              "format=dxf\r\ndatum=jgd2011\r\ndeclare-codepage=0\r\nlayer-styles=0\r\nstyled=0\r\nheights=1\r\nstrict=0\r\n"
              "report=0\r\nreport-file=kelvorin-report.json\r\n");
}

}  // namespace
}  // namespace kelvorin::test
