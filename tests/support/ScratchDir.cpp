#include "support/ScratchDir.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kelvorin::test {

namespace fs = std::filesystem;

const char* SetCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "es_ES.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') return name;
    }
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
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path SourcePath(const std::string& relative) {
    const char* root = std::getenv("KELVORIN_SOURCE_DIR");
    return fs::path(root != nullptr && *root != '\0' ? root : KELVORIN_SOURCE_DIR) / relative;
}

fs::path TestDataPath(const std::string& relative) { return SourcePath("tests/data") / relative; }

void ScratchDirTest::SetUp() {
    previous_ = fs::current_path();
    std::string templ = (fs::temp_directory_path() / "kelvorin-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    for (const char* sub : {"DM", "DXF", "Def"}) fs::create_directory(dir_ / sub);
    fs::current_path(dir_);
}

void ScratchDirTest::TearDown() {
    if (!allowLeftovers_) {
        for (const char* name : {"ZavTmp", "PntWrk.bin", "LinWrk.bin", "TfgWrk.bin"}) {
            EXPECT_FALSE(fs::exists(dir_ / name)) << name << " was left behind";
        }
    }
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void ScratchDirTest::InstallDefFile(const std::string& name) {
    fs::copy_file(SourcePath("data/Def") / name, dir_ / "Def" / name, fs::copy_options::overwrite_existing);
}

void ScratchDirTest::PutFile(const std::string& relative, const std::string& bytes) {
    WriteFileBytes(dir_ / relative, bytes);
}

std::string ScratchDirTest::FileBytes(const std::string& relative) const { return ReadFileBytes(dir_ / relative); }

bool ScratchDirTest::Exists(const std::string& relative) const { return fs::exists(dir_ / relative); }

}  // namespace kelvorin::test
