// The zones of the selected sheets, read from the first record of each DM
// file as the reader reads the sheet name.
#include "batch/SheetZones.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "batch/ConversionRun.h"
#include "batch/DmFileTable.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

class SheetZonesTest : public test::ScratchDirTest {};

TEST_F(SheetZonesTest, EachSheetGoesToTheZoneOfItsNameAndTheRestToZone9) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"A.SHI", "M 09LD351 \r\nrest\r\n"},          // the name's first two columns
        {"B.SHI", "M 12AB\r\n"},                       // zone 12
        {"C.SHI", "M 5\r\n"},                          // one digit before the line end
        {"D.SHI", "M 00\r\n"},                         // below 1: zone 9
        {"E.SHI", "M \r\n"},                           // no name
        {"F.SHI", "5"},                                // a record shorter than the name's columns
        {"G.SHI", std::string("M 1\0" "2\r\n", 7)},    // a NUL byte ends the record
        {"H.SHI", ""},                                 // no record at all
        {"Z.SHI", "M 07\r\n"},                         // not selected: in no zone
    };
    for (const Case& c : cases) PutFile(std::string("DM/") + c.file, c.bytes);
    ConversionRun run(folder());
    int count = 0;
    DmFileName* names = nullptr;
    std::int16_t* selected = nullptr;
    ASSERT_EQ(ListDmFiles(run.table, run.directory, "SHI", &count, &names, &selected), ListDmFilesStatus::kListFilled);
    for (int i = 0; i < count; ++i) selected[i] = std::string(names[i]) == "Z.SHI" ? 0 : 1;

    const std::map<int, std::vector<std::string>> expected = {
        {1, {"G.SHI"}},
        {5, {"C.SHI"}},
        {12, {"B.SHI"}},
        {9, {"A.SHI", "D.SHI", "E.SHI", "F.SHI", "H.SHI"}},
    };
    EXPECT_EQ(SelectedSheetsByZone(run), expected);
}

}  // namespace
}  // namespace kelvorin
