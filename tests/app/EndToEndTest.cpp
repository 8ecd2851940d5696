// The whole program over the sample sheets, with the real conversion.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

#include "DialogDriver.h"
#include "app/ConvertApp.h"
#include "app/Messages.h"
#include "app/Resources.h"
#ifdef KELVORIN_APP_REPORT
#include <nlohmann/json.hpp>

#include "cli/ConvertCommand.h"
#endif
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/RunLock.h"
#include "platform/TemporaryName.h"
#include "support/ScratchDir.h"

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
            // A missing source folder is no failure here; without sheets, the tests that need them
            // skip themselves.
            if (!fs::is_directory(source)) continue;
            for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
                if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
                test::CopyFileBytes(entry.path(), dir() / folder / entry.path().filename());
                if (std::string(folder) == "DM") sheets_.push_back(entry.path().filename().string());
            }
        }
        // Directory iteration has no defined order; sorting makes the first sheet, whose extension
        // Convert uses, the same on each run.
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
        const std::size_t before = messages().size();
        EXPECT_EQ(RunProgramOver(app, dir().string()), 0);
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
        // A DXF file opens with group code 0 and then SECTION. In "  0\r\nSECTION" the first
        // character that is not a blank, zero or line end is the S at offset 5, just where SECTION
        // is found, so nothing else stands before it.
        EXPECT_EQ(bytes.find("SECTION"), bytes.find_first_not_of(" 0\r\n")) << relative;
        EXPECT_NE(bytes.rfind("EOF\r\n"), std::string::npos) << relative;
        // A doubled CR would appear if text that already has CR LF ends went through a stream that
        // expands LF once more.
        EXPECT_EQ(bytes.find("\r\r"), std::string::npos) << relative;
    }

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
    // clicked once `ready` holds (checked while the notice is up);
    // gisConverter, where given, is the program's GIS converter. Returns the
    // exit status.
    int RunCancelled(const std::optional<fs::path>& gisConverter, std::function<bool()> ready) {
        bool clicked = false;
        std::function<void(ui::Dialog&)> cancel = [&](ui::Dialog& notice) {
            if (!ready()) {
                WhenVisible(kProgressDialogResource, cancel);
                return;
            }
            Click(notice, ui::kIdCancel);
            clicked = true;
        };
        WhenShown(kModeDialogResource, [this, &cancel](ui::Dialog& d) {
            WhenShown(kSettingDialogResource, [this, &cancel](ui::Dialog& s) {
                Click(s, kIdShowFiles);
                Click(s, kIdSelectAll);
                WhenVisible(kProgressDialogResource, cancel);
                Click(s, kIdSettingOk);
            });
            Click(d, kIdModeOk);
        });
        CConvertApp app;
        if (gisConverter) app.m_gisConverter = *gisConverter;
        const int status = RunProgramOver(app, dir().string());
        EXPECT_TRUE(clicked);
        return status;
    }

    // The finished outputs in DXF with the extension (temporary names left
    // out).
    std::vector<std::string> Outputs(const std::string& extension) const {
        std::vector<std::string> outputs;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "DXF")) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == extension && name.front() != '.') outputs.push_back(name);
        }
        return outputs;
    }

#ifdef KELVORIN_TEST_GIS_CONVERTER
    // Runs the program with its GIS converter after the dialogs' steps set up
    // before; `said` gets its messages. Returns the exit status.
    int RunWithGisConverter(Texts& said) {
        CConvertApp app;
        app.m_gisConverter = KELVORIN_TEST_GIS_CONVERTER;
        const std::size_t before = messages().size();
        const int status = RunProgramOver(app, dir().string());
        said = Since(messages(), before);
        return status;
    }
#endif

    // Bare file names, without the folder; the tests derive the expected output names from them.
    std::vector<std::string> sheets_;
};

TEST_F(EndToEndTest, PerSheetModeWritesOneDxfPerSheet) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    Convert(kIdModePerSheet);
    // The output takes the sheet's stem and an upper-case extension: "BIG.SHI" becomes
    // "DXF/BIG.DXF".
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
// kelvorin-convert over the test's working directory with the given options
// beyond -C; `said` gets what it wrote. Returns its exit status.
int ConvertByCommandLine(const fs::path& directory, std::vector<std::string> options, std::string& said) {
    options.insert(options.begin(), {"kelvorin-convert", "-C", directory.string()});
    std::vector<char*> argv;
    for (std::string& arg : options) argv.push_back(arg.data());
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::ConvertMain(static_cast<int>(argv.size()), argv.data(), out, err, "test");
    said = out.str() + err.str();
    return status;
}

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

        std::string said;
        ASSERT_EQ(ConvertByCommandLine(dir(), {"--mode", mode, "--extension", extension, "--styled", "--quiet"}, said), 0)
            << said;
        const std::map<std::string, std::string> command = takeDrawings();
        ASSERT_EQ(program.size(), command.size()) << mode;
        for (const auto& [name, bytes] : command) {
            ASSERT_EQ(program.count(name), 1u) << mode << ": " << name;
            EXPECT_TRUE(program.at(name) == bytes) << "mode " << mode << ": " << name << " differs";
        }
    }
}

// The program's report says what kelvorin-convert's says of the same run:
// the working directory, the options, the tally, and each sheet with its
// output and the entities written, counted as they were written.
TEST_F(EndToEndTest, TheProgramsReportIsTheCommandLines) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    PutFile("kelvorin-options.txt", "report=1\r\nreport-file=program.json\r\n");
    const std::string extension = fs::path(sheets_.front()).extension().string().substr(1);
    for (const auto& [button, mode] : {std::pair{kIdModePerSheet, "1"}, {kIdModeMerged, "2"}}) {
        Convert(button);
        std::string said;
        ASSERT_EQ(ConvertByCommandLine(dir(), {"--mode", mode, "--extension", extension, "--quiet", "--report",
                                               (dir() / "command.json").string()},
                                       said),
                  0)
            << said;
        const nlohmann::json program = nlohmann::json::parse(FileBytes("program.json"));
        const nlohmann::json command = nlohmann::json::parse(FileBytes("command.json"));
        for (const char* part :
             {"workingDirectory", "options", "exitStatus", "summary", "mergedDrawing", "sheets", "leftOut"}) {
            EXPECT_EQ(program[part], command[part]) << "mode " << mode << ": " << part;
        }
        EXPECT_FALSE(program["sheets"][0]["entities"]["byType"].empty()) << "mode " << mode;
    }
}
#endif

#ifdef KELVORIN_TEST_OGRINFO
// What the host's GDAL ogrinfo says with these arguments (after the
// program's name); "" after a failure.
std::string Ogrinfo(const std::vector<std::string>& arguments) {
    platform::ChildProcess ogrinfo;
    platform::HandOverError error;
    std::vector<std::string> argv = {"ogrinfo"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!ogrinfo.start(KELVORIN_TEST_OGRINFO, argv, error)) {
        ADD_FAILURE() << "ogrinfo: " << error.message;
        return {};
    }
    std::string text;
    while (ogrinfo.read(text, 1000)) {
    }
    const int status = ogrinfo.wait();
    EXPECT_EQ(status, 0) << text;
    return status == 0 ? text : std::string();
}

// One layer as ogrinfo -so lists it.
struct LayerSummary {
    std::string geometry;
    long features = -1;
};

// The layers of a GeoPackage by name, from ogrinfo's summary.
std::map<std::string, LayerSummary> GisLayers(const fs::path& file) {
    std::map<std::string, LayerSummary> layers;
    std::istringstream lines(Ogrinfo({"-ro", "-so", "-al", file.string()}));
    std::string line;
    std::string current;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto value = [&line](const char* key) -> std::optional<std::string> {
            const std::string prefix = std::string(key) + ": ";
            if (line.rfind(prefix, 0) != 0) return std::nullopt;
            return line.substr(prefix.size());
        };
        if (const auto name = value("Layer name")) current = *name;
        if (const auto geometry = value("Geometry")) layers[current].geometry = *geometry;
        if (const auto count = value("Feature Count")) layers[current].features = std::stol(*count);
    }
    return layers;
}

// What GDAL's ogrinfo lists of each output of DXF (every layer with its
// coordinate system, feature and field; not the opening lines, which name
// the file), by output name; the outputs are removed.
std::map<std::string, std::string> TakeGisDumps(const fs::path& folder) {
    std::map<std::string, std::string> dumps;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string text = Ogrinfo({"-al", entry.path().string()});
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
    if (!fs::exists(KELVORIN_TEST_OGRINFO)) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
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
        Texts shown;
        EXPECT_EQ(RunWithGisConverter(shown), 0) << c.format;
        ASSERT_EQ(shown.size(), 1u) << c.format;
        EXPECT_EQ(shown.back().rfind(std::to_string(sheets_.size()) + " 個のファイルを変換しました", 0), 0u)
            << shown.back();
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

// The sheet's features, the contours with Z, and a stored style for every
// layer (what tests/app/wine_gis_check.py checks of the Windows program's).
void ExpectGeoPackageWithHeightsAndStyles(const fs::path& file) {
    if (!fs::exists(KELVORIN_TEST_OGRINFO)) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::map<std::string, LayerSummary> layers = GisLayers(file);
    ASSERT_EQ(layers.count("layer_styles"), 1u);
    long features = 0;
    long spatial = 0;
    std::vector<std::string> withZ;
    for (const auto& [layer, summary] : layers) {
        if (layer == "layer_styles") continue;
        ++spatial;
        EXPECT_GT(summary.features, 0) << layer;
        features += summary.features;
        if (summary.geometry.find("3D") != std::string::npos) withZ.push_back(layer);
    }
    EXPECT_GT(features, 100);
    EXPECT_EQ(layers.at("layer_styles").features, spatial) << "one stored style per layer";
    EXPECT_NE(std::find(withZ.begin(), withZ.end(), "contour_lines"), withZ.end()) << "contours without Z";
}

// A sheet's whole GeoPackage of the large sheets below: every line in it.
void ExpectWholeLargeSheet(const fs::path& file) {
    if (!fs::exists(KELVORIN_TEST_OGRINFO)) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::map<std::string, LayerSummary> layers = GisLayers(file);
    EXPECT_TRUE(layers.count("road_lines") == 1 && layers.at("road_lines").features == 30000) << file;
}
#endif

#ifdef KELVORIN_TEST_GIS_CONVERTER
#ifndef KELVORIN_TEST_OGRINFO
// Where the host's GDAL cannot be started from this test (under Wine), the
// outputs of DXF are copied into the folder that KELVORIN_TEST_GIS_OUTPUT
// names, under the test's name, for the script that ran the test to read
// with it (tests/app/wine_gis_check.py).
void KeepForTheHostsGdal(const fs::path& folder) {
    const char* keep = std::getenv("KELVORIN_TEST_GIS_OUTPUT");
    if (keep == nullptr || *keep == '\0') return;
    const fs::path into = fs::path(keep) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(into);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        fs::copy_file(entry.path(), into / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
}
#endif

// A GeoPackage of one sheet chosen in the dialogs, with heights and the
// layer styles ticked in the options dialog: the end message counts it, and
// the host's GDAL reads its features, the contours' and heights' Z and the
// stored style of every layer.
TEST_F(EndToEndTest, AGeoPackageChosenInTheDialogs) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    const fs::path sheet = sheets_.front();
    WhenShown(kModeDialogResource, [this, sheet](ui::Dialog& d) {
        WhenShown(kSettingDialogResource, [this, sheet](ui::Dialog& s) {
            Type(s, kIdExtension, sheet.extension().string().substr(1));
            Click(s, kIdShowFiles);
            ClickEntry(s, kIdFileList, 0);
            WhenShown(kOptionsDialogResource, [](ui::Dialog& o) {
                Click(o, kIdLayerStyles);
                Click(o, kIdFormatGeoPackage);
                Click(o, kIdHeights);
                Click(o, kIdOptionsOk);
            });
            Click(s, kIdMoreOptions);
            Click(s, kIdSettingOk);
        });
        Click(d, kIdModeOk);
    });
    CConvertApp app;
    app.m_gisConverter = KELVORIN_TEST_GIS_CONVERTER;
    EXPECT_EQ(RunProgramOver(app, dir().string()), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages().back().rfind("1 個のファイルを変換しました", 0), 0u) << messages().back();
    EXPECT_EQ(Outputs(".gpkg"), std::vector<std::string>({sheet.stem().string() + ".gpkg"}));
#ifdef KELVORIN_TEST_OGRINFO
    ExpectGeoPackageWithHeightsAndStyles(dir() / "DXF" / (sheet.stem().string() + ".gpkg"));
#else
    KeepForTheHostsGdal(dir() / "DXF");
#endif
    // The choices are remembered for the next start.
    const std::string stored = FileBytes("kelvorin-options.txt");
    for (const char* line : {"format=gpkg\r\n", "heights=1\r\n", "layer-styles=1\r\n"}) {
        EXPECT_NE(stored.find(line), std::string::npos) << line << " in " << stored;
    }
}
#endif

#ifdef KELVORIN_TEST_GIS_CONVERTER
// What the GIS converter did not convert or warned of, and what the listing
// left out, is said in the program's own words, from the converter's
// report, as after a DXF run.
TEST_F(EndToEndTest, TheGisRunsFailuresAndWarningsAreSaidInJapanese) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    PutFile("DM/BAD.SHI", "M 09LD1234\r\n");
    PutFile("DM/WARN.SHI", test::ReadFileBytes(test::TestDataPath("warnings/number-missing.dm")));
    const std::string longName = std::string(22, 'L') + ".SHI";  // 26 bytes: left out of the table
    PutFile("DM/" + longName, "");
    PutFile("kelvorin-options.txt", "format=gpkg\r\n");
    ChooseEverySheet(kIdModePerSheet);
    Texts said;
    EXPECT_EQ(RunWithGisConverter(said), 1);
    ASSERT_EQ(said.size(), 3u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0], "変換できなかったファイルがあります\n\nBAD.SHI: " + DmStatusWords(dm::DmStatus::kDmNoSecondRecord) + "\n" +
                           longName + ": " + LeftOutWords(kNameTooLong));
    EXPECT_EQ(said[1].rfind("警告のあるファイルがあります\n\nWARN.SHI: " + WarningKindWords(warn::kNumberMissing) + " ×3", 0),
              0u)
        << said[1];
    EXPECT_EQ(said[2].rfind("変換できなかったものがあります\n\n" + std::to_string(sheets_.size() + 1) +
                                " 個のファイルを変換しました",
                            0),
              0u)
        << said[2];
    EXPECT_EQ(said[2].find("not converted"), std::string::npos) << said[2];
    EXPECT_EQ(said[2].find("warning"), std::string::npos) << said[2];
}

// A report that an earlier run left at the report path is not taken for
// this run's when the converter writes none (here it refuses sheets of two
// zones for one GeoPackage): the end message gives the converter's words.
TEST_F(EndToEndTest, AnEarlierReportIsNotTakenForTheGisRuns) {
    if (sheets_.empty()) GTEST_SKIP() << "no sample DM files in examples/DM";
    std::string otherZone = FileBytes("DM/" + sheets_.front());
    otherZone.replace(2, 2, "01");
    PutFile("DM/ZONE1.SHI", otherZone);
    const std::string earlier = "{\"startTime\": \"2000-01-01T00:00:00Z\", \"summary\": {\"converted\": 9}, "
                                "\"sheets\": [{\"dm\": \"OLD.SHI\", \"status\": \"not-converted\", \"dmStatus\": -3}]}";
    PutFile("run.json", earlier);
    PutFile("kelvorin-options.txt", "format=gpkg\r\nreport=1\r\nreport-file=run.json\r\n");
    ChooseEverySheet(kIdModeMerged);
    Texts said;
    EXPECT_EQ(RunWithGisConverter(said), 1);
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0].rfind("変換を始められませんでした\n\n0 個のファイルを変換しました", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("different plane rectangular zones"), std::string::npos) << said[0];
    EXPECT_EQ(FileBytes("run.json"), earlier);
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

// Cancel in the notice while large sheets convert: the run stops, what it
// finished stays whole, nothing of the cut sheet or the run's own files is
// left, the end says it was cancelled, and the status is 1.
TEST_F(EndToEndTest, CancelStopsTheRunAndKeepsWhatIsFinished) {
    PutLargeSheets();
    EXPECT_EQ(RunCancelled({}, [] { return true; }), 1);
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

#ifdef KELVORIN_TEST_GIS_CONVERTER
// Cancel in the notice of a GeoPackage run, once the first sheet is written
// and while the next one is, stops the converter (its standard input closed,
// on every system): the sheets finished stay whole and are all counted,
// nothing of the cut one is left, neither under a temporary name nor as a
// work file (the converter discards it itself), the end says the run was
// cancelled, and the status is 1.
TEST_F(EndToEndTest, CancelStopsTheGisConverter) {
    PutLargeSheets();
    PutFile("kelvorin-options.txt", "format=gpkg\r\n");
    // Cancelled while the next sheet is being written, under a temporary name.
    const auto writingTheSecond = [this] {
        if (Outputs(".gpkg").empty()) return false;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "DXF")) {
            if (entry.path().filename().string().front() == '.') return true;
        }
        return false;
    };
    EXPECT_EQ(RunCancelled(KELVORIN_TEST_GIS_CONVERTER, writingTheSecond), 1);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().rfind("変換を中止しました", 0), 0u) << messages().back();
    std::size_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "DXF")) {
        EXPECT_EQ(entry.path().extension(), ".gpkg") << entry.path();
        ++entries;
    }
    const std::vector<std::string> written = Outputs(".gpkg");
    EXPECT_EQ(entries, written.size()) << "the sheet being written was left";
    EXPECT_GE(written.size(), 1u);
    EXPECT_LT(written.size(), 6u);
#ifdef KELVORIN_TEST_OGRINFO
    for (const std::string& file : written) ExpectWholeLargeSheet(dir() / "DXF" / file);
#else
    KeepForTheHostsGdal(dir() / "DXF");
#endif
    EXPECT_NE(messages().back().find(std::to_string(written.size()) + " 個のファイルを変換しました"), std::string::npos)
        << messages().back();
    EXPECT_FALSE(Exists("kelvorin.lock"));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir())) {
        EXPECT_FALSE(platform::IsTemporaryName(entry.path().filename().string())) << entry.path();
    }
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
