/*
 * Runs ListDmFiles over the DM folder of a scratch directory and checks which names come back, in
 * what order, and which are left out with a reason. Each test puts files in the folder, lists them
 * through one helper that copies the table's names into strings, and then looks at the strings or
 * at the table behind them. All listings of a test share the fixture's one table, so a later
 * listing replaces what an earlier one left there.
 */
#include "batch/DmFileTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

class DmFileTableTest : public test::ScratchDirTest {
protected:
    // Runs also when an ASSERT ends a test early, and its body runs before table_ is destroyed, so
    // the last listing is released in every case.
    ~DmFileTableTest() override { ReleaseDmFileTable(table_); }
    DmFileTable table_;

    ListDmFilesStatus List(const char* extension, std::vector<std::string>& names) {
        // Starts at -1 so that a call that never sets the count copies no names, and the
        // comparison with the table's own count can show it.
        int count = -1;
        DmFileName* tableNames = nullptr;
        std::int16_t* selected = nullptr;
        const ListDmFilesStatus status = ListDmFiles(table_, folder(), extension, &count, &tableNames, &selected);
        names.clear();
        // Copies each name into a string, so the caller's list stays readable after the next
        // listing has released the table.
        for (int i = 0; i < count; ++i) names.emplace_back(tableNames[i]);
        EXPECT_EQ(count, table_.count);
        return status;
    }
};

TEST_F(DmFileTableTest, ListsMatchingEntriesInSearchOrderWithoutFolder) {
    for (const char* name : {"b.shi", "A.SHI", "c.SHIX", "e.txt"}) PutFile(std::string("DM/") + name, "x");
    std::filesystem::create_directory(dir() / "DM/D.SHI");
    std::vector<std::string> names;
    EXPECT_EQ(List("SHI", names), ListDmFilesStatus::kListFilled);
    // The order ignores case: by plain bytes D.SHI would come before b.shi. The folder D.SHI is
    // listed like a file, while the longer extension of c.SHIX is no match.
    EXPECT_EQ(names, (std::vector<std::string>{"A.SHI", "b.shi", "D.SHI"}));
    EXPECT_TRUE(table_.held);
}

TEST_F(DmFileTableTest, SecondListingReleasesTheFirst) {
    PutFile("DM/A.SHI", "x");
    std::vector<std::string> names;
    ASSERT_EQ(List("SHI", names), ListDmFilesStatus::kListFilled);
    // Nothing ends in .DM, so this listing has to drop the names of the first and leave the table
    // empty, not merely return another status.
    EXPECT_EQ(List("DM", names), ListDmFilesStatus::kListNoMatch);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(table_.held);
    EXPECT_EQ(table_.names, nullptr);
}

TEST_F(DmFileTableTest, MissingFolderFindsNothing) {
    std::filesystem::remove_all(dir() / "DM");
    std::vector<std::string> names;
    EXPECT_EQ(List("SHI", names), ListDmFilesStatus::kListNoMatch);
}

TEST_F(DmFileTableTest, NamesTooLongForAFieldAreLeftOut) {
    const std::string fits(21, 'F');       // 21 + ".SHI" = 25 bytes
    const std::string tooLong(22, 'L');    // 26 bytes
    PutFile("DM/" + fits + ".SHI", "x");
    PutFile("DM/" + tooLong + ".SHI", "x");
    std::vector<std::string> names;
    EXPECT_EQ(List("SHI", names), ListDmFilesStatus::kListFilled);
    EXPECT_EQ(names, std::vector<std::string>{fits + ".SHI"});
}

TEST_F(DmFileTableTest, OrdersAndLimitsJapaneseNamesByTheirShiftJisBytes) {
    // In UTF-8 正 sorts before 空 and the 8 kanji take 28 bytes; in Shift JIS
    // 空 (8B F3) comes first and they take 20.
    const char* const names[] = {"途中.SHI", "正門.SHI", "東京都千代田区１.SHI", "空港.SHI", "壊.SHI",
                                 "東京都千代田区役所前通.SHI", "𠮷田.SHI"};
    for (const char* name : names) {
        // The cast to char8_t makes the path read the bytes as UTF-8; plain char would be read in
        // the native code page on Windows.
        const std::filesystem::path path(reinterpret_cast<const char8_t*>(name));
        test::WriteFileBytes(dir() / u8"DM" / path, "x");
    }
    std::vector<std::string> listed;
    const ListDmFilesStatus status = List("SHI", listed);
    if (listed.empty() && !table_.leftOut.empty() && table_.leftOut[0].reason == kNameNotInCodePage) {
        GTEST_SKIP() << "the system's code page holds no Japanese";
    }
    EXPECT_EQ(status, ListDmFilesStatus::kListFilled);
    for (std::string& name : listed) name = platform::SystemTextToUtf8(name);
    // 途 (93 72) comes before 東 (93 8C) here, whereas UTF-8 would put 東 (E6) before 途 (E9).
    EXPECT_EQ(listed, (std::vector<std::string>{"壊.SHI", "空港.SHI", "正門.SHI", "途中.SHI", "東京都千代田区１.SHI"}));
    ASSERT_EQ(table_.leftOut.size(), 2u);
    // 26 bytes in Shift JIS.
    EXPECT_EQ(platform::SystemTextToUtf8(table_.leftOut[0].name), "東京都千代田区役所前通.SHI");
    EXPECT_STREQ(table_.leftOut[0].reason.c_str(), kNameTooLong);
    // Outside Shift JIS: outside the Japanese code page on Windows as well.
    EXPECT_TRUE(table_.leftOut[1].reason == kNameNotShiftJis || table_.leftOut[1].reason == kNameNotInCodePage)
        << table_.leftOut[1].reason;
}

}  // namespace
}  // namespace kelvorin
