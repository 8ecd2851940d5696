// Test support: every test runs in a fresh scratch working directory of its
// own, because the program's work files have fixed names in the current
// directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelvorin::test {

// The bytes of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Copies a file's bytes over `to` (std::filesystem::copy_file cannot replace
// a file with the mingw-w64 runtime).
void CopyFileBytes(const std::filesystem::path& from, const std::filesystem::path& to);
// Path of a file under tests/data.
std::filesystem::path TestDataPath(const std::string& relative);
// Path of a file in the source tree (e.g. "data/Def/dxfhdr.txt").
std::filesystem::path SourcePath(const std::string& relative);
// The rows "XXXX YYYY" (hexadecimal) of a code table under tests/data/tables,
// written once from the GNU C library's iconv by tools/tables, so that the
// tests compare with the same rows on every system. Empty when it is missing.
std::vector<std::pair<std::uint32_t, std::uint32_t>> ReadCodeTable(const std::string& name);

// Switches the C locale (LC_ALL) to an installed locale whose decimal
// separator is a comma and returns its name; nullptr, with LC_ALL back at
// "C", when none is installed.
const char* SetCommaLocale();

// Fixture: creates a unique directory with DM/, DXF/ and Def/ and removes it
// afterwards; a test hands it (or paths in it) to the code it tests, which
// takes its folders explicitly: the process's current directory stays as it
// is, so tests on several threads cannot step on each other. Fails a test
// that leaves the intermediate file or a work file behind unless it says so.
// Derived fixtures reset module state in SetUp. In a child case
// (ChildCase.h) the directory is the parent's.
class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dir() const { return dir_; }
    // The scratch directory as the program's file functions take it.
    const std::string& folder() const { return folder_; }
    // A path in the scratch directory ("DM/A.SHI" names DM/A.SHI in it).
    std::string PathOf(const std::string& relative) const;
    // Copies a support file from data/Def of the source tree into Def/.
    void InstallDefFile(const std::string& name);
    // Writes a file relative to the scratch directory.
    void PutFile(const std::string& relative, const std::string& bytes);
    std::string FileBytes(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    // Lets a test leave the fixed-name temporary files behind on purpose.
    void AllowLeftoverFiles() { allowLeftovers_ = true; }

private:
    std::filesystem::path dir_;
    std::string folder_;
    bool allowLeftovers_ = false;
};

}  // namespace kelvorin::test
