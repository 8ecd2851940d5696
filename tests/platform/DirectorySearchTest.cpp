#include "platform/DirectorySearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "support/ScratchDir.h"

namespace kelvorin::platform {
namespace {

TEST(WildcardTest, CaseInsensitiveWholeNameMatch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A question mark takes exactly one character, so "x.SI" fails "*.S?I", while a star may take
    // none, as in ".SHI". The dot in "*.*" is literal, which is why "noext" fails.
    const Case cases[] = {
        {"*.SHI", "A123.SHI", true},   {"*.SHI", "b.shi", true},      {"*.SHI", "c.SHIX", false},
        {"*.SHI", "SHI", false},       {"*.SHI", ".SHI", true},       {"*.SHI", "AB.C.SHI", true},
        {"*.S?I", "x.SAI", true},      {"*.S?I", "x.SI", false},      {"*.*", "noext", false},
        {"*.dm*", "a.DM", true},       {"*.dm*", "a.dmx1", true},     {"*", "", true},
        {"*a*b*c", "xxaxxbxxc", true}, {"*a*b*c", "xxaxxbxxcx", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(WildcardTest, NtfsOrder) {
    EXPECT_TRUE(ComesBefore("A1", "aB"));
    // Letters must be folded to upper case: B (0x42) sorts before the underscore (0x5F), whereas
    // lower-case b (0x62) would sort after it.
    EXPECT_TRUE(ComesBefore("aB", "a_1"));
    EXPECT_TRUE(ComesBefore("A.SHI", "b.shi"));
    EXPECT_TRUE(ComesBefore("b.shi", "D.SHI"));
    EXPECT_TRUE(ComesBefore("AB", "Ab"));  // equal but for case: by bytes
    EXPECT_FALSE(ComesBefore("Ab", "AB"));
    EXPECT_TRUE(ComesBefore("A", "A0"));
}

class DirectorySearchTest : public test::ScratchDirTest {};

// Names that stand for the same file: equal but for ASCII case, and never
// through the second byte of a two-byte character ("ア" 83 41 and "ヂ"
// 83 61 differ as the ASCII letters A and a would not).
TEST(WildcardTest, FoldedNamesEqualOnlyForTheSameFile) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } const cases[] = {
        {"a.shi", "A.SHI", true},
        {"09LD351", "09ld351", true},
        {"ア", "ヂ", false},
        {"アb", "アB", true},
        {"ア", "ア", true},
        {"𝔸x", "𝔸X", true},  // outside Shift JIS: its own bytes, ASCII folded
        {"𝔸x", "𝔸y", false},
    };
    for (const Case& c : cases) {
        const std::string a = DisplayToSystemText(c.a), b = DisplayToSystemText(c.b);
        // A code page that cannot name the file has no such pair of files.
        if (SystemTextToDisplay(a) != c.a || SystemTextToDisplay(b) != c.b) continue;
        EXPECT_EQ(FoldedName(a) == FoldedName(b), c.same) << c.a << " / " << c.b;
    }
}

TEST_F(DirectorySearchTest, ListsMatchesInFileSystemOrderWithDirectories) {
    for (const char* name : {"b.shi", "A.SHI", "c.SHIX", "e.txt", "a_1.SHI"}) PutFile(std::string("DM/") + name, "x");
    std::filesystem::create_directory(PathOf("DM/D.SHI"));
    DirectorySearch search;
    std::vector<std::string> names;
    std::string name;
    for (bool found = search.first(MakePath(PathOf("DM"), "*.SHI"), name); found; found = search.next(name)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.SHI", "a_1.SHI", "b.shi", "D.SHI"}));
}

TEST_F(DirectorySearchTest, MissingFolderOrNoMatch) {
    DirectorySearch search;
    std::string name;
    EXPECT_FALSE(search.first(MakePath(PathOf("NoSuchFolder"), "*.SHI"), name));
    EXPECT_FALSE(search.first(MakePath(PathOf("DM"), "*.SHI"), name));
}

}  // namespace
}  // namespace kelvorin::platform
