/*
 * Lists DM files from a scratch folder and checks which names enter the table, in what order, and
 * what a later listing does to an earlier one. The fixture owns one table, reuses it for repeated
 * listings and releases it at the end.
 */
#include "batch/DmFileTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

class DmFileTableTest : public test::ScratchDirTest {
protected:
    ~DmFileTableTest() override { ReleaseDmFileTable(table_); }
    DmFileTable table_;

    ListDmFilesStatus List(const char* extension, std::vector<std::string>& names) {
        // Starts at -1, a value no listing gives, so a count that was never set does not match the
        // table's own.
        int count = -1;
        DmFileName* tableNames = nullptr;
        std::int16_t* selected = nullptr;
        const ListDmFilesStatus status = ListDmFiles(table_, "", extension, &count, &tableNames, &selected);
        names.clear();
        // Copied into strings, because the next listing releases the table's names.
        for (int i = 0; i < count; ++i) names.emplace_back(tableNames[i]);
        EXPECT_EQ(count, table_.count);
        return status;
    }
};

// Case is ignored in matching and sorting, the extension must match whole, so "c.SHIX" is out, and
// a folder with a fitting name is listed too.
TEST_F(DmFileTableTest, ListsMatchingEntriesInSearchOrderWithoutFolder) {
    for (const char* name : {"b.shi", "A.SHI", "c.SHIX", "e.txt"}) PutFile(std::string("DM/") + name, "x");
    std::filesystem::create_directory("DM/D.SHI");
    std::vector<std::string> names;
    EXPECT_EQ(List("SHI", names), kListFilled);
    EXPECT_EQ(names, (std::vector<std::string>{"A.SHI", "b.shi", "D.SHI"}));
    EXPECT_TRUE(table_.held);
}

TEST_F(DmFileTableTest, SecondListingReleasesTheFirst) {
    PutFile("DM/A.SHI", "x");
    std::vector<std::string> names;
    ASSERT_EQ(List("SHI", names), kListFilled);
    // No file ends in ".DM", so this listing finds nothing, yet it still drops the table of the
    // first.
    EXPECT_EQ(List("DM", names), kListNoMatch);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(table_.held);
    EXPECT_EQ(table_.names, nullptr);
}

TEST_F(DmFileTableTest, MissingFolderFindsNothing) {
    std::filesystem::remove_all("DM");
    std::vector<std::string> names;
    EXPECT_EQ(List("SHI", names), kListNoMatch);
}

TEST_F(DmFileTableTest, NamesTooLongForAFieldAreLeftOut) {
    const std::string fits(21, 'F');       // 21 + ".SHI" = 25 bytes
    const std::string tooLong(22, 'L');    // 26 bytes
    PutFile("DM/" + fits + ".SHI", "x");
    PutFile("DM/" + tooLong + ".SHI", "x");
    std::vector<std::string> names;
    EXPECT_EQ(List("SHI", names), kListFilled);
    EXPECT_EQ(names, std::vector<std::string>{fits + ".SHI"});
}

}  // namespace
}  // namespace kelvorin
