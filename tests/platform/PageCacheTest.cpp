#include "platform/PageCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScratchDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kelvorin::platform {
namespace {

namespace fs = std::filesystem;

class PageCacheTest : public test::ScratchDirTest {};

// Letting go of a drawing's cached pages leaves every entry as it was and
// returns at once whatever stands at the name: a FIFO without a writer is
// not waited for, a link is not followed.
TEST_F(PageCacheTest, EveryEntryStaysAsItWas) {
    PutFile("drawing.dxf", "0\r\nEOF\r\n");
    PutFile("elsewhere", "precious\n");
    fs::create_directory(dir() / "folder");
#ifndef _WIN32
    fs::create_symlink(dir() / "elsewhere", dir() / "link.dxf");
    ASSERT_EQ(mkfifo((dir() / "fifo.dxf").c_str(), 0600), 0);
#endif
    for (const char* name : {"drawing.dxf", "link.dxf", "fifo.dxf", "folder", "missing.dxf"}) {
        ReleaseCachedPages((dir() / name).string());
    }
    EXPECT_EQ(FileBytes("drawing.dxf"), "0\r\nEOF\r\n");
    EXPECT_EQ(FileBytes("elsewhere"), "precious\n");
    EXPECT_TRUE(fs::is_directory(dir() / "folder"));
    EXPECT_FALSE(Exists("missing.dxf"));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(dir() / "link.dxf"));
    EXPECT_TRUE(fs::is_fifo(dir() / "fifo.dxf"));
#endif
}

}  // namespace
}  // namespace kelvorin::platform
