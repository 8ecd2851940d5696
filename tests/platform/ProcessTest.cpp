#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

#ifdef _WIN32
// Arguments that only survive the command line when quoted right.
const std::vector<std::string> kAwkwardArguments = {
    "plain", "", "two words", "say \"hi\"", "C:\\My Maps\\", "x\\\"y", "end\\\\ two", "\t",
};

// The child's side of the test below: this test program started again with
// the arguments, which must arrive as they were sent, after Google Test's
// own flag.
TEST(HandOverTest, ChildSeesTheArgumentsAsSent) {
    if (std::getenv("KELVORIN_HANDOVER_CHILD") == nullptr) GTEST_SKIP() << "run by the test below";
    std::vector<std::string> got;
    for (int i = 1; i < __argc && __argv[i] != nullptr; ++i) {
        if (std::string_view(__argv[i]).substr(0, 8) != "--gtest_") got.emplace_back(__argv[i]);
    }
    EXPECT_EQ(got, kAwkwardArguments);
}

TEST(HandOverTest, PassesEveryArgumentAndTheExitStatus) {
    std::vector<std::string> arguments = {"platform_tests", "--gtest_filter=HandOverTest.ChildSeesTheArgumentsAsSent"};
    arguments.insert(arguments.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
    _putenv("KELVORIN_HANDOVER_CHILD=1");
    int status = -1;
    HandOverError error;
    const bool started = HandOver(RunningProgram(), arguments, status, error);
    _putenv("KELVORIN_HANDOVER_CHILD=");
    ASSERT_TRUE(started) << error.message;
    EXPECT_EQ(status, 0);

    // A failing child's status comes back as it is.
    arguments.push_back("one more");
    _putenv("KELVORIN_HANDOVER_CHILD=1");
    ASSERT_TRUE(HandOver(RunningProgram(), arguments, status, error)) << error.message;
    _putenv("KELVORIN_HANDOVER_CHILD=");
    EXPECT_EQ(status, 1);
}
#endif

}  // namespace
}  // namespace kelvorin::platform
