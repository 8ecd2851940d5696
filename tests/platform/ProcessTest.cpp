#include "platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::platform {
namespace {

namespace fs = std::filesystem;

// Each argument and the command-line form that the C runtime's parser turns
// back into it.
TEST(QuoteCommandLineArgumentTest, GivesBackEachArgumentThroughTheRuntimesParser) {
    struct Case {
        std::string_view argument;
        std::string_view quoted;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"C:\\DM\\A123.SHI", "C:\\DM\\A123.SHI"},  // backslashes alone stay as they are
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"C:\\My Maps\\", "\"C:\\My Maps\\\\\""},      // doubled before the closing quote
        {"x\\\"y", "\"x\\\\\\\"y\""},                  // a backslash before a quote: 3 of them
        {"end\\\\ two", "\"end\\\\ two\""},            // not before a quote: as they are
        {"\xe4\xbd\x9c\xe6\xa5\xad \xe3\x83\x95", "\"\xe4\xbd\x9c\xe6\xa5\xad \xe3\x83\x95\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteCommandLineArgument(c.argument), c.quoted) << c.argument;
    }
    EXPECT_EQ(QuoteCommandLineArgument(std::wstring_view(L"C:\\My Maps\\")), L"\"C:\\My Maps\\\\\"");
}

TEST(RunningProgramTest, IsThisTestProgramsFile) {
    const fs::path self = RunningProgram();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_TRUE(fs::is_regular_file(self)) << self;
    EXPECT_EQ(self.stem().string(), "platform_tests") << self;
}

TEST(HandOverTest, AMissingProgramIsReportedAndThisProcessGoesOn) {
    const fs::path missing = RunningProgram().parent_path() / "no-such-converter.exe";
    int status = 1234;
    HandOverError error;
    EXPECT_FALSE(HandOver(missing, {"kelvorin-convert", "--format", "gpkg"}, status, error));
    EXPECT_TRUE(error.missing);
    EXPECT_FALSE(error.message.empty());
}

}  // namespace
}  // namespace kelvorin::platform
