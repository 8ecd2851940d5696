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

// A plain POSIX rename() would silently replace the file at the target, so RenameEntry has to
// refuse a taken name itself. A folder moves together with its content.
TEST_F(FoldersTest, RenameNeverReplacesAndMakeFolderNeverReusesOne) {
    ASSERT_TRUE(MakeFolder(PathOf("DXF/new")));
    EXPECT_FALSE(MakeFolder(PathOf("DXF/new")));
    PutFile("DXF/new/a.txt", "a");
    PutFile("DXF/b.txt", "b");
    EXPECT_FALSE(RenameEntry(PathOf("DXF/b.txt"), PathOf("DXF/new/a.txt")));
    EXPECT_EQ(FileBytes("DXF/new/a.txt"), "a");
    EXPECT_TRUE(RenameEntry(PathOf("DXF/new"), PathOf("DXF/moved")));
    EXPECT_EQ(FileBytes("DXF/moved/a.txt"), "a");
    // Sorted before comparing, so the test does not depend on the order in which the entries are
    // listed.
    std::vector<std::string> names = FolderEntries(PathOf("DXF"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "moved"}));
    // A missing folder gives an empty list, the same answer as a folder without entries.
    EXPECT_TRUE(FolderEntries(PathOf("DXF/missing")).empty());
}

#ifndef _WIN32
TEST_F(FoldersTest, ALinkIsALinkWhateverItPointsTo) {
    PutFile("DXF/target.txt", "t");
    // A relative target is resolved from the link's own folder, so this one points to
    // DXF/target.txt.
    std::filesystem::create_symlink("target.txt", dir() / "DXF" / "file-link");
    std::filesystem::create_directory_symlink(dir() / "DM", dir() / "DXF" / "folder-link");
    std::filesystem::create_symlink("nothing", dir() / "DXF" / "dangling");
    // IsLink must not follow the link: the three lead to a file, to a folder and to nothing, and
    // the answer is the same.
    for (const std::string& link : {PathOf("DXF/file-link"), PathOf("DXF/folder-link"), PathOf("DXF/dangling")}) EXPECT_TRUE(IsLink(link)) << link;
    EXPECT_FALSE(IsLink(PathOf("DXF/target.txt")));
    EXPECT_FALSE(IsLink(PathOf("DXF")));
    // The link itself moves, and nothing at its place is replaced.
    EXPECT_FALSE(RenameEntry(PathOf("DXF/dangling"), PathOf("DXF/target.txt")));
    // Had the rename followed the link, the folder DM itself would have moved; the checks below
    // find a link at the new name and DM still in its place.
    EXPECT_TRUE(RenameEntry(PathOf("DXF/folder-link"), PathOf("DXF/aside")));
    EXPECT_TRUE(IsLink(PathOf("DXF/aside")));
    EXPECT_TRUE(std::filesystem::exists(dir() / "DM"));
}
#endif

}  // namespace
}  // namespace kelvorin::platform
