// The whole program over the sample sheets, with the real conversion.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

#include "DialogDriver.h"
#include "app/ConvertApp.h"
#include "app/Resources.h"
#ifdef KELVORIN_APP_REPORT
#include "cli/ConvertCommand.h"
#endif
#include "platform/Paths.h"
#include "platform/RunLock.h"
#include "platform/TemporaryName.h"

#ifndef _WIN32
#include <QTimer>
#endif

namespace kelvorin::test {
namespace {

namespace fs = std::filesystem;

class EndToEndTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The sample sheets, and the support files as they ship.
        const std::pair<const char*, fs::path> sources[] = {{"DM", SourcePath("examples/DM")},
                                                            {"Def", SourcePath("data/Def")}};
        for (const auto& [folder, source] : sources) {
            if (!fs::is_directory(source)) continue;
            for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
                if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
                test::CopyFileBytes(entry.path(), dir() / folder / entry.path().filename());
                if (std::string(folder) == "DM") sheets_.push_back(entry.path().filename().string());
            }
        }
        std::sort(sheets_.begin(), sheets_.end());
    }

    // Runs the program: the given mode, every sample sheet selected.
    void Convert(int modeButton) {
        const std::string extension = fs::path(sheets_.front()).extension().string().substr(1);
        WhenShown(kModeDialogResource, [this, modeButton, extension](ui::Dialog& d) {
            WhenShown(kSettingDialogResource, [extension](ui::Dialog& s) {
                Type(s, kIdExtension, extension);
                Click(s, kIdShowFiles);
                Click(s, kIdSelectAll);
                Click(s, kIdSettingOk);
            });
            Click(d, modeButton);
            Click(d, kIdModeOk);
        });
        CConvertApp app;
        char name[] = "kelvorin";
        char* argv[] = {name, nullptr};
        const std::size_t before = messages().size();
        EXPECT_EQ(app.Run(1, argv), 0);
        // One message: what the run did, and the way to its output.
        EXPECT_EQ(Since(messages(), before), Texts({std::to_string(sheets_.size()) + " 個のファイルを変換しました\n\n出力フォルダ：" +
                                     (dir() / "DXF").string() + "\n出力フォルダを開きますか？"}));
        EXPECT_TRUE(Exists("curInf.bin"));
    }

    // A DXF file that a CAD program can take: starts with a section, ends
    // with EOF, CR LF line ends.
    void ExpectDxf(const std::string& relative) {
        const std::string bytes = FileBytes(relative);
        ASSERT_FALSE(bytes.empty()) << relative << " missing or empty";
        EXPECT_EQ(bytes.find("SECTION"), bytes.find_first_not_of(" 0\r\n")) << relative;
        EXPECT_NE(bytes.rfind("EOF\r\n"), std::string::npos) << relative;
        EXPECT_EQ(bytes.find("\r\r"), std::string::npos) << relative;
    }

    std::vector<std::string> sheets_;
};

TEST_F(EndToEndTest, PerSheetModeWritesOneDxfPerSheet) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    Convert(kIdModePerSheet);
    for (const std::string& sheet : sheets_) ExpectDxf("DXF/" + fs::path(sheet).stem().string() + ".DXF");
    EXPECT_FALSE(Exists("ZavTmp"));
}

TEST_F(EndToEndTest, MergedModeWritesOneDrawing) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    Convert(kIdModeMerged);
    ExpectDxf("DXF/DMmap1.dxf");
    for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "DXF")) {
        EXPECT_EQ(entry.path().filename(), "DMmap1.dxf") << "a piece was left behind";
    }
}

#ifdef KELVORIN_APP_REPORT
// The styled drawing of the options is kelvorin-convert --styled's, byte for
// byte, in every mode.
TEST_F(EndToEndTest, TheStyledDrawingIsTheCommandLines) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    PutFile("kelvorin-options.txt", "styled=1\r\n");
    const std::string extension = fs::path(sheets_.front()).extension().string().substr(1);
    const auto takeDrawings = [this] {
        std::map<std::string, std::string> drawings;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "DXF")) {
            const std::string name = entry.path().filename().string();
            drawings[name] = FileBytes("DXF/" + name);
            fs::remove(entry.path());
        }
        return drawings;
    };
    for (const auto& [button, mode] : {std::pair{kIdModePerSheet, "1"}, {kIdModeMerged, "2"}, {kIdModeRelative, "3"}}) {
        Convert(button);
        const std::map<std::string, std::string> program = takeDrawings();
        EXPECT_NE(program.begin()->second.find("SYM-"), std::string::npos) << mode << ": symbols as blocks";

        std::string directory = dir().string();
        std::string modeText = mode;
        std::string extensionText = extension;
        std::vector<std::string> args = {"kelvorin-convert", "-C", directory, "--mode", modeText, "--extension",
                                         extensionText, "--styled", "--quiet"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(cli::ConvertMain(static_cast<int>(argv.size()), argv.data(), out, err, "test"), 0) << err.str();
        const std::map<std::string, std::string> command = takeDrawings();
        ASSERT_EQ(program.size(), command.size()) << mode;
        for (const auto& [name, bytes] : command) {
            ASSERT_EQ(program.count(name), 1u) << mode << ": " << name;
            EXPECT_TRUE(program.at(name) == bytes) << "mode " << mode << ": " << name << " differs";
        }
    }
}
#endif

#ifndef _WIN32
// The batch runs on the window's thread; during one large sheet the program
// still handles its events (here a timer's), not only between sheets.
TEST_F(EndToEndTest, EventsAreHandledWhileALargeSheetConverts) {
    for (const std::string& sheet : sheets_) fs::remove(dir() / "DM" / sheet);
    std::string dm = "M 09LD1234\r\n -50000  -8000 -49700  -7600                500\r\n"
                     "H record three\r\nX1second header\r\nH end of header\r\n";
    for (int i = 0; i < 30000; ++i) dm += "E12101              2         2   1\r\n     10     20     30     40\r\n";
    PutFile("DM/BIG.SHI", dm);
    sheets_ = {"BIG.SHI"};
    int duringSheet = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [this, &duringSheet] {
        if (Exists("ZavTmp") && !Exists("DXF/BIG.DXF")) ++duringSheet;
    });
    timer.start(0);
    Convert(kIdModePerSheet);
    timer.stop();
    EXPECT_GT(duringSheet, 1) << "no event was handled while the sheet converted";
    ExpectDxf("DXF/BIG.DXF");
}
#endif

#ifndef _WIN32
// Cancel in the notice while large sheets convert: the run stops, what it
// finished stays whole, nothing of the cut sheet or the run's own files is
// left, the end says it was cancelled, and the status is 1.
TEST_F(EndToEndTest, CancelStopsTheRunAndKeepsWhatIsFinished) {
    for (const std::string& sheet : sheets_) fs::remove(dir() / "DM" / sheet);
    std::string dm = "M 09LD1234\r\n -50000  -8000 -49700  -7600                500\r\n"
                     "H record three\r\nX1second header\r\nH end of header\r\n";
    for (int i = 0; i < 30000; ++i) dm += "E12101              2         2   1\r\n     10     20     30     40\r\n";
    sheets_.clear();
    for (const char* name : {"BIG1.SHI", "BIG2.SHI", "BIG3.SHI", "BIG4.SHI", "BIG5.SHI", "BIG6.SHI"}) {
        PutFile(std::string("DM/") + name, dm);
        sheets_.push_back(name);
    }
    bool clicked = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&clicked] {
        if (clicked) return;
        for (ui::Dialog* dialog : ui::LiveDialogs()) {
            if (dialog->resource().id == kProgressDialogResource && dialog->IsWindowVisible()) {
                Click(*dialog, ui::kIdCancel);
                clicked = true;
            }
        }
    });
    timer.start(0);
    WhenShown(kModeDialogResource, [this](ui::Dialog& d) {
        WhenShown(kSettingDialogResource, [](ui::Dialog& s) {
            Click(s, kIdShowFiles);
            Click(s, kIdSelectAll);
            Click(s, kIdSettingOk);
        });
        Click(d, kIdModeOk);
    });
    CConvertApp app;
    char name[] = "kelvorin";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(app.Run(1, argv), 1);
    timer.stop();
    ASSERT_TRUE(clicked);
    ASSERT_FALSE(messages().empty());
    const std::string& end = messages().back();
    EXPECT_EQ(end.rfind("変換を中止しました\n\n", 0), 0u) << end;
    int written = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "DXF")) {
        ExpectDxf("DXF/" + entry.path().filename().string());
        EXPECT_EQ(entry.path().extension(), ".DXF") << entry.path();
        ++written;
    }
    EXPECT_LT(written, 6);
    EXPECT_NE(end.find(std::to_string(written) + " 個のファイルを変換しました"), std::string::npos) << end;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir())) {
        const std::string file = entry.path().filename().string();
        EXPECT_EQ(file.find(".kelvorin-job"), std::string::npos) << file;
        EXPECT_NE(file, "kelvorin.lock");
    }
    AllowLeftoverFiles();
    EXPECT_FALSE(Exists("ZavTmp"));
}
#endif

// At its start the program removes what a killed run left (temporary names
// only), and at its end it replaces curInf.bin keeping its permissions.
TEST_F(EndToEndTest, TheProgramRemovesWhatAKilledRunLeftAndKeepsCurInfPrivate) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    const std::string drawing = platform::TemporaryPath(platform::MakePath("DXF", "X.DXF"));
    const std::string job = platform::TemporaryPath("kelvorin-job0");
    PutFile(drawing, "half a drawing");
    fs::create_directory(dir() / job);
    PutFile(platform::MakePath(job, "ZavTmp"), "work");
    PutFile("DXF/X.DXF.1234-0.tmp", "the user's");
    PutFile("curInf.bin", std::string("\0\0SHI\0\0\0\0\0", 10));
#ifndef _WIN32
    fs::permissions(dir() / "curInf.bin", fs::perms::owner_read | fs::perms::owner_write);
#endif
    Convert(kIdModePerSheet);
    EXPECT_FALSE(Exists(drawing));
    EXPECT_FALSE(Exists(job));
    EXPECT_EQ(FileBytes("DXF/X.DXF.1234-0.tmp"), "the user's");
#ifndef _WIN32
    EXPECT_EQ(fs::status(dir() / "curInf.bin").permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

#ifndef _WIN32
// Links and FIFOs as POSIX file systems have them.
TEST_F(EndToEndTest, LinkOrFifoAtTheSettingsFileKeepsTheDefaultsAndIsReplaced) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    PutFile("elsewhere", "precious");
    fs::create_symlink(dir() / "elsewhere", dir() / "curInf.bin");
    Convert(kIdModePerSheet);
    EXPECT_EQ(FileBytes("elsewhere"), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir() / "curInf.bin")));

    // A FIFO would block the start-up for ever if it were opened to be read.
    fs::remove(dir() / "curInf.bin");
    ASSERT_EQ(mkfifo((dir() / "curInf.bin").c_str(), 0600), 0);
    Convert(kIdModePerSheet);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir() / "curInf.bin")));
    EXPECT_EQ(FileBytes("curInf.bin").size(), 10u);
    EXPECT_FALSE(Exists("kelvorin.lock"));
}
#endif

}  // namespace
}  // namespace kelvorin::test
