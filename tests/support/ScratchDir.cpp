/*
 * Gives tests their files: whole-file reads and writes, paths into the source tree, and a fixture
 * that builds a temporary folder before a test and clears it afterwards. The file helpers build on
 * one another, so code tables and installed support files pass through the same binary read. In a
 * child case the fixture borrows the parent's folder and neither fills nor removes it.
 */
#include "support/ScratchDir.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Paths.h"
#include "support/ChildCase.h"
#include "platform/TempFolder.h"

namespace kelvorin::test {

namespace fs = std::filesystem;

const char* SetCommaLocale() {
    // glibc's names, then one the Windows C library knows.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "es_ES.UTF-8", "de_DE",
                             "German_Germany.1252"}) {
        // A locale can be installed and still use a point, so the separator is tested too and the
        // search goes on if it is no comma.
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') return name;
    }
    // Undoes a locale that was set above but rejected for its separator.
    std::setlocale(LC_ALL, "C");
    return nullptr;
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CopyFileBytes(const fs::path& from, const fs::path& to) { WriteFileBytes(to, ReadFileBytes(from)); }

fs::path SourcePath(const std::string& relative) {
    const char* root = std::getenv("KELVORIN_SOURCE_DIR");
    // The environment variable wins over the path compiled in; set but empty, it counts as unset.
    return fs::path(root != nullptr && *root != '\0' ? root : KELVORIN_SOURCE_DIR) / relative;
}

fs::path TestDataPath(const std::string& relative) { return SourcePath("tests/data") / relative; }

std::vector<std::pair<std::uint32_t, std::uint32_t>> ReadCodeTable(const std::string& name) {
    std::istringstream in(ReadFileBytes(TestDataPath("tables/" + name)));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
    std::string from, to;
    // Words are taken in pairs, whatever the line breaks: "8140 3000" gives {0x8140, 0x3000}. A
    // last word without a partner is dropped, and std::stoul throws on a word that does not start
    // as a hexadecimal number.
    while (in >> from >> to) {
        rows.emplace_back(static_cast<std::uint32_t>(std::stoul(from, nullptr, 16)),
                          static_cast<std::uint32_t>(std::stoul(to, nullptr, 16)));
    }
    return rows;
}

void ScratchDirTest::SetUp() {
    if (InChildCase()) {
        dir_ = ChildScratchDirectory();
        folder_ = dir_.string();
        return;
    }
    const std::string folder = platform::MakeTemporaryFolder("kelvorin-test-");
    // A failed ASSERT returns from SetUp here, before the loop below could create its folders
    // relative to the current directory.
    ASSERT_FALSE(folder.empty());
    dir_ = folder;
    folder_ = folder;
    for (const char* sub : {"DM", "DXF", "Def"}) fs::create_directory(dir_ / sub);
}

void ScratchDirTest::TearDown() {
    // This check must come before the removal, and it runs in a child case as well.
    if (!allowLeftovers_) {
        for (const char* name : {"ZavTmp", "PntWrk.bin", "LinWrk.bin", "TfgWrk.bin", "ElmWrk.bin"}) {
            EXPECT_FALSE(fs::exists(dir_ / name)) << name << " was left behind";
        }
    }
    if (InChildCase()) return;  // the parent's to remove
    std::error_code ec;
    // With the error_code overload a folder that cannot be removed neither throws nor fails the
    // test.
    fs::remove_all(dir_, ec);
}

void ScratchDirTest::InstallDefFile(const std::string& name) {
    CopyFileBytes(SourcePath("data/Def") / name, dir_ / "Def" / name);
}

std::string ScratchDirTest::PathOf(const std::string& relative) const { return platform::MakePath(folder_, relative); }

void ScratchDirTest::PutFile(const std::string& relative, const std::string& bytes) {
    WriteFileBytes(dir_ / relative, bytes);
}

std::string ScratchDirTest::FileBytes(const std::string& relative) const { return ReadFileBytes(dir_ / relative); }

bool ScratchDirTest::Exists(const std::string& relative) const { return fs::exists(dir_ / relative); }

}  // namespace kelvorin::test
