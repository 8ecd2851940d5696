// The table of run requests that validation is tested with, asked through
// the command line's arguments: its notices and refusals, each on a line of
// its own in the English words of the request's validation, and the status
// for bad usage where it refuses. The program's dialogs run the same table
// (tests/app/RequestTableTest.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "batch/RequestCases.h"
#include "batch/RunRequest.h"
#include "cli/ConvertCommand.h"
#include "support/ScratchDir.h"

namespace kelvorin::cli {
namespace {

// Built twice: with kelvorin-convert's command line, and with its GIS
// converter's, which has the GIS formats; the fixture's name tells the two
// apart.
#ifdef KELVORIN_HAVE_GDAL
constexpr bool kBuiltWithGis = true;
#define KELVORIN_REQUEST_TABLE GisRequestTableTest
#else
constexpr bool kBuiltWithGis = false;
#define KELVORIN_REQUEST_TABLE RequestTableTest
#endif
constexpr int kExitUsage = 2;

// The arguments that ask for the request: an option for each choice that
// differs from the defaults.
std::vector<std::string> ArgumentsFor(const RunRequest& asked) {
    const RunRequest defaults;
    std::vector<std::string> args = {"kelvorin-convert"};
    const auto add = [&args](std::initializer_list<std::string> more) { args.insert(args.end(), more); };
    add({"-C", asked.workingDirectory});
    if (asked.mode != defaults.mode) add({"--mode", std::to_string(static_cast<int>(asked.mode))});
    if (asked.extension != defaults.extension) add({"--extension", asked.extension});
    if (asked.kanji != defaults.kanji) add({"--kanji", NameOf(asked.kanji)});
    if (asked.annotations != defaults.annotations) add({"--annotations", NameOf(asked.annotations)});
    if (asked.symbols != defaults.symbols) add({"--symbols", NameOf(asked.symbols)});
    if (asked.scale) add({"--scale", *asked.scale});
    if (asked.format != defaults.format) add({"--format", NameOf(asked.format)});
    if (asked.datumGiven) add({"--datum", NameOf(asked.datum)});
    if (!asked.reportPath.empty()) add({"--report", asked.reportPath});
    if (asked.listOnly) add({"--list"});
    return args;
}

class KELVORIN_REQUEST_TABLE : public test::ScratchDirTest {
protected:
    void StartCase() {
        TearDown();
        SetUp();
        InstallDefFile("dxfhdr.txt");
        PutFile("DM/A.SHI", "");
    }
};

TEST_F(KELVORIN_REQUEST_TABLE, TheCommandLineRefusesWhatValidationRefuses) {
    // The table's DM file is empty: a run that starts fails to read it and
    // leaves ZavTmp behind, as a failed DM read does.
    AllowLeftoverFiles();
    for (const test::RequestCase& c : test::RequestCases()) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.posixOnly) continue;
#endif
        if (c.capabilities.geoPackage != kBuiltWithGis) {
            std::printf("asked of the command line %s the GIS formats: %s\n", kBuiltWithGis ? "without" : "with",
                        c.name);
            continue;
        }
        StartCase();
        if (c.prepare) c.prepare(dir());
        const RunRequest asked = test::RequestOf(c, folder());
        std::vector<std::string> args = ArgumentsFor(asked);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        std::ostringstream out, err;
        const int status = ConvertMain(static_cast<int>(argv.size()), argv.data(), out, err, "test");

        const RunValidation expected = Validate(asked, c.capabilities);
        std::vector<RefusalKind> kinds;
        std::string lines;
        for (const Notice& notice : expected.notices) lines += "kelvorin-convert: warning: " + notice.english + "\n";
        for (const Refusal& refusal : expected.refusals) {
            kinds.push_back(refusal.kind);
            lines += "kelvorin-convert: " + refusal.english + "\n";
        }
        EXPECT_EQ(kinds, c.refusals);
        if (!expected.refusals.empty()) {
            EXPECT_EQ(status, kExitUsage);
            EXPECT_EQ(err.str(), lines);
        } else {
            EXPECT_NE(status, kExitUsage) << err.str();
            EXPECT_EQ(err.str().rfind(lines, 0), 0u) << err.str();
        }
    }
}

}  // namespace
}  // namespace kelvorin::cli
