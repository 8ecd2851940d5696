// The folder operations of the Shapefile output: renames that never replace, links told apart from what they point to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/Folders.h"
#include "platform/Paths.h"
#include "support/ScratchDir.h"

namespace kelvorin::platform {
namespace {

class FoldersTest : public test::ScratchDirTest {};

TEST_F(FoldersTest, RenameNeverReplacesAndMakeFolderNeverReusesOne) {
    ASSERT_TRUE(MakeFolder("DXF/new"));
    EXPECT_FALSE(MakeFolder("DXF/new"));
    PutFile("DXF/new/a.txt", "a");
    PutFile("DXF/b.txt", "b");
    EXPECT_FALSE(RenameEntry("DXF/b.txt", "DXF/new/a.txt"));
    EXPECT_EQ(FileBytes("DXF/new/a.txt"), "a");
    EXPECT_TRUE(RenameEntry("DXF/new", "DXF/moved"));
    EXPECT_EQ(FileBytes("DXF/moved/a.txt"), "a");
    std::vector<std::string> names = FolderEntries("DXF");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "moved"}));
    EXPECT_TRUE(FolderEntries("DXF/missing").empty());
}

#ifndef _WIN32
TEST_F(FoldersTest, ALinkIsALinkWhateverItPointsTo) {
    PutFile("DXF/target.txt", "t");
    std::filesystem::create_symlink("target.txt", dir() / "DXF" / "file-link");
    std::filesystem::create_directory_symlink(dir() / "DM", dir() / "DXF" / "folder-link");
    std::filesystem::create_symlink("nothing", dir() / "DXF" / "dangling");
    for (const char* link : {"DXF/file-link", "DXF/folder-link", "DXF/dangling"}) EXPECT_TRUE(IsLink(link)) << link;
    EXPECT_FALSE(IsLink("DXF/target.txt"));
    EXPECT_FALSE(IsLink("DXF"));
    // The link itself moves, and nothing at its place is replaced.
    EXPECT_FALSE(RenameEntry("DXF/dangling", "DXF/target.txt"));
    EXPECT_TRUE(RenameEntry("DXF/folder-link", "DXF/aside"));
    EXPECT_TRUE(IsLink("DXF/aside"));
    EXPECT_TRUE(std::filesystem::exists(dir() / "DM"));
}
#endif

}  // namespace
}  // namespace kelvorin::platform
