/*
 * Checks the names given to outputs while they are being written, and the clean-up that later
 * recognises them by name alone. The tests form a chain: TemporaryPath makes a name,
 * IsTemporaryName must accept it and refuse near misses, and RemoveTemporaryLeftovers must delete
 * what carries such a name in a real folder and nothing else. Refusing matters as much as
 * accepting, because a look-alike wrongly accepted would be a user's file deleted.
 */
#include "platform/TemporaryName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "support/ScratchDir.h"

namespace kelvorin::platform {
namespace {

namespace fs = std::filesystem;
using test::ScratchDirTest;

// Gives the whole path back when it holds no separator, so "curInf.bin" is its own last component
// and its folder part is empty.
std::string LastComponent(const std::string& path) {
    const std::size_t cut = path.find_last_of(kPathSeparator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

TEST(TemporaryNameTest, NamesKeepTheirFolderAndMarkAndStayShort) {
    struct Case {
        std::string path;
        std::string extension;
    };
    // With ".json" this makes a name of 255 bytes, so the dot, mark and ending that a temporary
    // name adds only fit if the stem is shortened.
    const std::string longName(250, 'r');
    // A long name of two-byte characters is cut between characters, never
    // inside one (UTF-8 here, the ANSI code page on Windows).
#ifdef _WIN32
    std::string wide;
    for (int i = 0; i < 125; ++i) wide += "\x88\x9f";  // 亜 in Shift JIS
#else
    std::string wide;
    for (int i = 0; i < 83; ++i) wide += "\xe4\xba\x9c";  // 亜 in UTF-8
#endif
    const std::vector<Case> cases = {
        {MakePath("DXF", "A.DXF"), ""},
        {"curInf.bin", ""},
        {MakePath("DXF", "DMmap1.gpkg"), ".gpkg"},
        {MakePath("reports", longName + ".json"), ""},
        {MakePath("reports", wide), ""},
    };
    std::set<std::string> seen;
    for (const Case& c : cases) {
        const std::string temporary = TemporaryPath(c.path, c.extension);
        const std::string name = LastComponent(temporary);
        // What stands before the last component must be unchanged: the temporary file has to lie
        // in the folder of its final name.
        EXPECT_EQ(temporary.substr(0, temporary.size() - name.size()),
                  c.path.substr(0, c.path.size() - LastComponent(c.path).size()))
            << c.path;
        EXPECT_TRUE(IsTemporaryName(name)) << name;
        EXPECT_EQ(name[0], '.') << name;
        // The extension comes after ".tmp", so for ".gpkg" the last 4 + 5 = 9 characters must be
        // ".tmp.gpkg".
        EXPECT_EQ(name.substr(name.size() - 4 - c.extension.size()), ".tmp" + c.extension) << name;
        // Within every system's limit of 255 bytes, whatever the final name.
        EXPECT_LE(name.size(), 1 + kTemporaryStemLimit + 50) << name;
        EXPECT_TRUE(seen.insert(temporary).second) << "the same name twice: " << temporary;
        if (!c.extension.empty()) {
            // SQLite puts these files beside a GeoPackage under its name plus a suffix; they have
            // to count as temporary too, or a killed run would leave them behind.
            for (const char* journal : {"-journal", "-wal", "-shm"}) EXPECT_TRUE(IsTemporaryName(name + journal)) << name;
        }
    }
    const std::string cut = LastComponent(TemporaryPath(wide));
    // The name is a dot, the stem, then the mark, so the mark's position less one is the stem's
    // length: a mark found at index 4 means a stem of 3 bytes.
    const std::size_t stem = cut.find("~kelvorin-") - 1;
    EXPECT_LE(stem, kTemporaryStemLimit);
    EXPECT_EQ(cut.substr(1, stem), wide.substr(0, stem)) << "not a start of the name";
#ifdef _WIN32
    EXPECT_EQ(stem % 2, 0u) << "a character cut in two";
#else
    // Each character here takes 3 bytes, so a remainder shows a cut inside one.
    EXPECT_EQ(stem % 3, 0u) << "a character cut in two";
#endif
}

TEST(TemporaryNameTest, NoOutputAndNoLookAlikeIsATemporaryName) {
    const std::string made = LastComponent(TemporaryPath(MakePath("DXF", "A.DXF")));
    std::string otherCheck = made;
    // The name ends in the 4 characters ".tmp", so the fifth from the end is the last one of the
    // check. It is swapped for a different digit, whatever it was.
    char& digit = otherCheck[otherCheck.size() - 5];
    digit = digit == '0' ? '1' : '0';
    std::string upper = made;
    // This also turns the "e" of the mark into "E", so the name differs from the made one even
    // when its check holds no letters.
    for (char& c : upper) c = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    const std::vector<std::string> names = {
        "A.DXF", "DMmap1.dxf", "DMmap1.gpkg", "A.dfTmp", "A.partial.gpkg", "kelvorin.lock", "curInf.bin",
        // the temporary names of earlier versions, which a user's file may carry
        "A.DXF.1234-0.tmp", ".kelvorin-job0", "A.partial.gpkg-journal",
        // a made name with its check, case, dot or ending changed
        otherCheck, upper, made.substr(1), made + "x", made + "-journals", ".A.DXF~kelvorin-1-2-abcdefgh.tmp",
        ".A.DXF~kelvorin--2-00000000.tmp", ".A.DXF.tmp", ".tmp"};
    for (const std::string& name : names) EXPECT_FALSE(IsTemporaryName(name)) << name;
}

class TemporaryLeftoversTest : public ScratchDirTest {};

TEST_F(TemporaryLeftoversTest, OnlyTemporaryNamesAreRemovedAndNoLinkIsFollowed) {
    // What killed runs leave: outputs being written, a GeoPackage with its
    // journal, a job folder with its work files.
    const std::string drawing = TemporaryPath(MakePath("DXF", "A.DXF"));
    const std::string gpkg = TemporaryPath(MakePath("DXF", "B.gpkg"), ".gpkg");
    const std::string job = TemporaryPath("kelvorin-job0");
    PutFile(drawing, "half a drawing");
    PutFile(gpkg, "half a GeoPackage");
    PutFile(gpkg + "-journal", "its journal");
    // The nested folder with a file in it means the job folder goes only if the removal reaches
    // all the way down.
    fs::create_directories(dir() / job / "sub");
    PutFile(MakePath(job, "ZavTmp"), "work");
    PutFile(MakePath(MakePath(job, "sub"), "LinWrk.bin"), "work");
    // The user's files, some of them look-alikes.
    const std::vector<std::string> users = {MakePath("DXF", "A.DXF"), MakePath("DXF", "A.DXF.1234-0.tmp"),
                                            MakePath("DXF", "A.partial.gpkg"), MakePath("DXF", ".A.DXF.tmp"),
                                            MakePath(".kelvorin-job0", "mine")};
    for (const std::string& name : users) {
        fs::create_directories((dir() / name).parent_path());
        PutFile(name, "the user's");
    }
#ifndef _WIN32
    // A link with a temporary name goes, never what it points to.
    fs::create_directories(dir() / "elsewhere");
    PutFile(MakePath("elsewhere", "precious"), "precious");
    const std::string link = TemporaryPath(MakePath("DXF", "C.DXF"));
    fs::create_directory_symlink(dir() / "elsewhere", dir() / link);
#endif

    // The job folder lies in the scratch folder, the drawing, the GeoPackage and its journal in
    // DXF: four in all. The link, where one is made, comes on top, hence a lower bound.
    EXPECT_GE(RemoveTemporaryLeftovers(folder()) + RemoveTemporaryLeftovers(PathOf("DXF")), 4);

    for (const std::string& gone : {drawing, gpkg, gpkg + "-journal", job}) {
        // symlink_status looks at the entry itself; a plain exists() would follow a link and
        // report a dangling one as gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / gone))) << gone;
    }
    for (const std::string& name : users) EXPECT_EQ(FileBytes(name), "the user's") << name;
#ifndef _WIN32
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / link)));
    EXPECT_EQ(FileBytes(MakePath("elsewhere", "precious")), "precious");
#endif
    // A second pass finds nothing to remove although the look-alikes are still there, and a
    // missing folder counts as zero.
    EXPECT_EQ(RemoveTemporaryLeftovers(folder()), 0);
    EXPECT_EQ(RemoveTemporaryLeftovers(PathOf("missing-folder")), 0);
}

}  // namespace
}  // namespace kelvorin::platform
