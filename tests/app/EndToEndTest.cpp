// The whole program over the sample sheets, with the real conversion.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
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
#include "platform/Process.h"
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

    // The dialogs' steps of a run: the given mode, every sample sheet
    // selected.
    void ChooseEverySheet(int modeButton) {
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
    }

    // Runs the program: the given mode, every sample sheet selected.
    void Convert(int modeButton) {
        ChooseEverySheet(modeButton);
        CConvertApp app;
        char name[] = "kelvorin";
        std::string folder = dir().string();
        char* argv[] = {name, folder.data(), nullptr};
        const std::size_t before = messages().size();
        EXPECT_EQ(app.Run(2, argv), 0);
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

#ifndef _WIN32
    // Six sheets large enough for a Cancel to come while they convert, in
    // place of the samples.
    void PutLargeSheets() {
        for (const std::string& sheet : sheets_) fs::remove(dir() / "DM" / sheet);
        std::string dm = "M 09LD1234\r\n -50000  -8000 -49700  -7600                500\r\n"
                         "H record three\r\nX1second header\r\nH end of header\r\n";
        for (int i = 0; i < 30000; ++i) dm += "E12101              2         2   1\r\n     10     20     30     40\r\n";
        sheets_.clear();
        for (const char* name : {"BIG1.SHI", "BIG2.SHI", "BIG3.SHI", "BIG4.SHI", "BIG5.SHI", "BIG6.SHI"}) {
            PutFile(std::string("DM/") + name, dm);
            sheets_.push_back(name);
        }
    }

    // Runs the program over every sheet in mode 1, the notice's Cancel
    // clicked as soon as it shows; gisConverter, where given, is the
    // program's GIS converter. Returns the exit status.
    int RunCancelledAtOnce(const std::optional<fs::path>& gisConverter) {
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
        if (gisConverter) app.m_gisConverter = *gisConverter;
        char name[] = "kelvorin";
        std::string folder = dir().string();
        char* argv[] = {name, folder.data(), nullptr};
        const int status = app.Run(2, argv);
        timer.stop();
        EXPECT_TRUE(clicked);
        return status;
    }
#endif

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

#ifdef KELVORIN_TEST_GIS_CONVERTER
// What GDAL's ogrinfo lists of each output of DXF (every layer with its
// coordinate system, feature and field; not the opening lines, which name
// the file), by output name; the outputs are removed.
std::map<std::string, std::string> TakeGisDumps(const fs::path& folder) {
    std::map<std::string, std::string> dumps;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        platform::ChildProcess ogrinfo;
        platform::HandOverError error;
        std::string text;
        if (!ogrinfo.start("/usr/bin/ogrinfo", {"ogrinfo", "-al", entry.path().string()}, error)) {
            ADD_FAILURE() << "ogrinfo: " << error.message;
            return dumps;
        }
        while (ogrinfo.read(text, 1000)) {
        }
        EXPECT_EQ(ogrinfo.wait(), 0) << text;
        const std::size_t driver = text.find("using driver");
        const std::size_t opened = driver == std::string::npos ? std::string::npos : text.find('\n', driver);
        EXPECT_NE(opened, std::string::npos) << text;
        dumps[entry.path().filename().string()] = opened == std::string::npos ? text : text.substr(opened + 1);
        fs::remove_all(entry.path());
    }
    return dumps;
}

// A GeoPackage or Shapefile run of the program starts the GIS converter with
// the request's arguments: its outputs are those of the converter run as
// kelvorin-convert runs it, and the end message counts the sheets.
TEST_F(EndToEndTest, TheProgramsGisOutputsAreTheConvertersOnes) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    if (!fs::exists("/usr/bin/ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::string extension = fs::path(sheets_.front()).extension().string().substr(1);
    struct Case {
        int button;
        const char* mode;
        const char* format;
        std::size_t outputs;
    };
    const Case cases[] = {{kIdModePerSheet, "1", "gpkg", sheets_.size()},
                          {kIdModeMerged, "2", "gpkg", 1},
                          {kIdModePerSheet, "1", "shp", sheets_.size()}};
    for (const Case& c : cases) {
        PutFile("kelvorin-options.txt", std::string("format=") + c.format + "\r\nheights=1\r\n");
        ChooseEverySheet(c.button);
        CConvertApp app;
        app.m_gisConverter = KELVORIN_TEST_GIS_CONVERTER;
        char name[] = "kelvorin";
        std::string folder = dir().string();
        char* argv[] = {name, folder.data(), nullptr};
        const std::size_t before = messages().size();
        EXPECT_EQ(app.Run(2, argv), 0) << c.format;
        ASSERT_EQ(messages().size(), before + 1) << c.format;
        EXPECT_EQ(messages().back().rfind(std::to_string(sheets_.size()) + " 個のファイルを変換しました", 0), 0u)
            << messages().back();
        const std::map<std::string, std::string> program = TakeGisDumps(dir() / "DXF");
        EXPECT_EQ(program.size(), c.outputs) << c.format;

        platform::ChildProcess converter;
        platform::HandOverError error;
        ASSERT_TRUE(converter.start(KELVORIN_TEST_GIS_CONVERTER,
                                    {"kelvorin-convert", "-C", dir().string(), "--mode", c.mode, "--extension",
                                     extension, "--format", c.format, "--heights"},
                                    error))
            << error.message;
        std::string said;
        while (converter.read(said, 1000)) {
        }
        ASSERT_EQ(converter.wait(), 0) << said;
        EXPECT_TRUE(program == TakeGisDumps(dir() / "DXF")) << c.format << " mode " << c.mode;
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
    PutLargeSheets();
    EXPECT_EQ(RunCancelledAtOnce({}), 1);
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

#if defined(KELVORIN_TEST_GIS_CONVERTER)
// Cancel in the notice of a GeoPackage run stops the converter with SIGINT:
// it discards the sheet it is writing, what it finished stays, and the end
// says the run was cancelled.
TEST_F(EndToEndTest, CancelStopsTheGisConverter) {
    PutLargeSheets();
    PutFile("kelvorin-options.txt", "format=gpkg\r\n");
    EXPECT_EQ(RunCancelledAtOnce(KELVORIN_TEST_GIS_CONVERTER), 1);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().rfind("変換を中止しました", 0), 0u) << messages().back();
    int written = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "DXF")) {
        EXPECT_EQ(entry.path().extension(), ".gpkg") << entry.path();
        ++written;
    }
    EXPECT_LT(written, 6);
    EXPECT_NE(messages().back().find(std::to_string(written) + " 個のファイルを変換しました"), std::string::npos)
        << messages().back();
    EXPECT_FALSE(Exists("kelvorin.lock"));
    AllowLeftoverFiles();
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
