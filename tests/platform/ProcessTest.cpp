#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "platform/InputWatch.h"
#include "platform/Interrupt.h"
#include "support/ChildCase.h"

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

// Arguments that only survive the command line when quoted right.
const std::vector<std::string> kAwkwardArguments = {
    "plain", "", "two words", "say \"hi\"", "C:\\My Maps\\", "x\\\"y", "end\\\\ two", "\t",
};

// This test program's arguments after its name, without Google Test's flags.
std::vector<std::string> ChildArguments() {
    std::vector<std::string> all;
#ifdef _WIN32
    for (int i = 0; i < __argc && __argv[i] != nullptr; ++i) all.emplace_back(__argv[i]);
#else
    // Google Test's main keeps argv to itself; the kernel has it.
    std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (file == nullptr) return {};
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
    std::fclose(file);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\0', start);
        all.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
#endif
    std::vector<std::string> got;
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (std::string_view(all[i]).substr(0, 8) != "--gtest_") got.push_back(all[i]);
    }
    return got;
}

void SetChildMode(const char* mode) { test::SetEnvironmentValue("KELVORIN_CHILD_MODE", mode); }

std::string WithoutCrBeforeLf(const std::string& raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text.push_back(raw[i]);
    }
    return text;
}

// Reads until the child has closed its output or the text holds what is
// awaited; a CR before LF (a Windows child's text mode) is dropped.
std::string ReadChild(ChildProcess& child, std::string_view awaited = {}) {
    std::string raw;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until && child.read(raw, 100)) {
        if (!awaited.empty() && WithoutCrBeforeLf(raw).find(awaited) != std::string::npos) break;
    }
    return WithoutCrBeforeLf(raw);
}

const std::vector<std::string> kChildSide = {"platform_tests", "--gtest_filter=ChildProcessTest.ChildSide"};

// The child's side of the tests below: this test program started again.
// "echo" writes its arguments after Google Test's flag, one a line, and a
// line on the error stream, and ends with status 3. "watch" watches its
// standard input, says it is ready and waits until the watch requests the
// interrupt: then it writes the file KELVORIN_CHILD_MARK names, if any, says
// "interrupted" and ends with 130 as the converters do (a signal, left to the
// system, would end it without a word). "briefly" ends its watch after
// 100 ms while its input is still open and ends with 0. "deaf" waits without
// watching anything. "hold" starts a "watch" child of its own, waits until it
// is ready and ends at once, without a word to it, as a killed parent would.
TEST(ChildProcessTest, ChildSide) {
    const char* mode = std::getenv("KELVORIN_CHILD_MODE");
    if (mode == nullptr || *mode == '\0') GTEST_SKIP() << "run by the tests below";
    const std::string_view asked(mode);
    if (asked == "echo") {
        for (const std::string& argument : ChildArguments()) std::printf("%s\n", argument.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "to the error stream\n");
        std::fflush(stderr);
        std::_Exit(3);
    }
    if (asked == "hold") {
        SetChildMode("watch");
        auto* child = new ChildProcess;  // never ended: this process dies first
        HandOverError error;
        if (!child->start(RunningProgram(), kChildSide, error)) std::_Exit(4);
        if (ReadChild(*child, "ready\n").find("ready\n") == std::string::npos) std::_Exit(5);
        std::printf("holding\n");
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::optional<InputCloseWatch> watch;
    if (asked != "deaf") {
        std::string problem;
        if (!watch.emplace().start(problem)) {
            std::printf("no watch: %s\n", problem.c_str());
            std::fflush(stdout);
            std::_Exit(6);
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (asked == "briefly") {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        watch.reset();
        std::printf("watch ended\n");
        std::fflush(stdout);
        std::exit(0);
    }
    for (int i = 0; i < 3000 && !InterruptRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (const char* mark = std::getenv("KELVORIN_CHILD_MARK"); mark != nullptr && *mark != '\0') {
        if (std::FILE* file = std::fopen(mark, "wb")) {
            std::fputs(InterruptRequested() ? "interrupted" : "not interrupted", file);
            std::fclose(file);
        }
    }
    std::printf(InterruptRequested() ? "interrupted\n" : "not interrupted\n");
    std::fflush(stdout);
    watch.reset();
    std::exit(InterruptRequested() ? 130 : 0);
}

// Starts this test program as the child in `mode`.
void StartChildSide(ChildProcess& child, const char* mode) {
    SetChildMode(mode);
    HandOverError error;
    const bool started = child.start(RunningProgram(), kChildSide, error);
    SetChildMode("");
    ASSERT_TRUE(started) << error.message;
}

// The arguments arrive as they were sent, both output streams come through
// the pipe, and the child's status comes back as it is.
TEST(ChildProcessTest, PassesTheArgumentsAndReadsTheOutputAndStatus) {
    std::vector<std::string> arguments = kChildSide;
    arguments.insert(arguments.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
    SetChildMode("echo");
    ChildProcess child;
    HandOverError error;
    const bool started = child.start(RunningProgram(), arguments, error);
    SetChildMode("");
    ASSERT_TRUE(started) << error.message;
    const std::string text = ReadChild(child);
    std::string expected;
    for (const std::string& argument : kAwkwardArguments) expected += argument + "\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("to the error stream\n"), std::string::npos) << text;
    EXPECT_EQ(child.wait(), 3);
    EXPECT_FALSE(child.running());
    EXPECT_EQ(child.wait(), -1) << "no child any more";
}

// stop() closes the child's input and sends nothing else: a child that
// watches it stops as interrupted, at once and on every system alike. Its
// watch ends without a hang or a leak when the input is still open.
TEST(ChildProcessTest, StopEndsAChildThatWatchesItsInput) {
    ChildProcess child;
    ASSERT_NO_FATAL_FAILURE(StartChildSide(child, "watch"));
    ASSERT_NE(ReadChild(child, "ready\n").find("ready\n"), std::string::npos);
    const auto stopped = std::chrono::steady_clock::now();
    child.stop();
    const std::string rest = ReadChild(child);
    EXPECT_NE(rest.find("interrupted\n"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("not interrupted"), std::string::npos) << rest;
    EXPECT_EQ(child.wait(), 130);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10)) << "ended only hard";

    ChildProcess brief;
    ASSERT_NO_FATAL_FAILURE(StartChildSide(brief, "briefly"));
    const std::string said = ReadChild(brief);
    EXPECT_NE(said.find("watch ended\n"), std::string::npos) << said;
    EXPECT_EQ(brief.wait(), 0) << said;
}

// A parent that dies without a word (killed, crashed) leaves no child
// working: the system closes the child's input with the parent.
TEST(ChildProcessTest, AWatchingChildStopsWhenItsParentDies) {
    const fs::path mark = fs::temp_directory_path() /
                          ("kelvorin-child-" + std::to_string(std::random_device{}()) + ".mark");
    fs::remove(mark);
    test::SetEnvironmentValue("KELVORIN_CHILD_MARK", mark.string());
    ChildProcess parent;
    StartChildSide(parent, "hold");
    test::SetEnvironmentValue("KELVORIN_CHILD_MARK", "");
    const std::string said = ReadChild(parent);
    EXPECT_NE(said.find("holding\n"), std::string::npos) << said;
    EXPECT_EQ(parent.wait(), 0) << said;
    // Its child, still waiting for the watch, would end on its own after 30 s.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(mark) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The file may still be being written: it is read once it has its text.
    std::string text;
    for (int i = 0; i < 100 && text.empty(); ++i) {
        if (std::FILE* file = std::fopen(mark.string().c_str(), "rb")) {
            char buffer[64] = {};
            text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
        if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(text, "interrupted") << "the child went on after its parent died";
    std::error_code ignored;
    fs::remove(mark, ignored);
}

// A child that does not watch its input is ended hard once the grace after
// stop() has passed, so that a stop never waits for ever.
TEST(ChildProcessTest, AChildDeafToStopIsEndedHardAfterTheGrace) {
    ChildProcess child(std::chrono::milliseconds(300));
    ASSERT_NO_FATAL_FAILURE(StartChildSide(child, "deaf"));
    ASSERT_NE(ReadChild(child, "ready\n").find("ready\n"), std::string::npos);
    const auto stopped = std::chrono::steady_clock::now();
    child.stop();
    const std::string rest = ReadChild(child);
    EXPECT_EQ(rest.find("interrupted"), std::string::npos) << rest;
#ifdef _WIN32
    EXPECT_EQ(child.wait(), 130);
#else
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
#endif
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));
}

TEST(ChildProcessTest, AMissingProgramIsReported) {
    ChildProcess child;
    HandOverError error;
    EXPECT_FALSE(child.start(RunningProgram().parent_path() / "no-such-converter.exe", {"kelvorin-convert"}, error));
    EXPECT_TRUE(error.missing);
    EXPECT_FALSE(error.message.empty());
    EXPECT_FALSE(child.running());
}

#ifdef _WIN32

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
