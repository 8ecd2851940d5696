#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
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

// The child's side of the tests below: this test program started again.
// "echo" writes its arguments after Google Test's flag, one a line, and a
// line on the error stream, and ends with status 3; "wait" says it is ready
// and waits for SIGINT, ending with 130 as the converters do.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void NoteInterrupt(int) { interrupted = 1; }

TEST(ChildProcessTest, ChildSide) {
    const char* mode = std::getenv("KELVORIN_CHILD_MODE");
    if (mode == nullptr || *mode == '\0') GTEST_SKIP() << "run by the tests below";
    if (std::string_view(mode) == "echo") {
        for (const std::string& argument : ChildArguments()) std::printf("%s\n", argument.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "to the error stream\n");
        std::fflush(stderr);
        std::_Exit(3);
    }
    std::signal(SIGINT, NoteInterrupt);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 3000 && interrupted == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf(interrupted != 0 ? "interrupted\n" : "not interrupted\n");
    std::fflush(stdout);
    std::_Exit(interrupted != 0 ? 130 : 0);
}

void SetChildMode(const char* mode) {
#ifdef _WIN32
    _putenv_s("KELVORIN_CHILD_MODE", mode);
#else
    setenv("KELVORIN_CHILD_MODE", mode, 1);
#endif
}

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

// The arguments arrive as they were sent, both output streams come through
// the pipe, and the child's status comes back as it is.
TEST(ChildProcessTest, PassesTheArgumentsAndReadsTheOutputAndStatus) {
    std::vector<std::string> arguments = {"platform_tests", "--gtest_filter=ChildProcessTest.ChildSide"};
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

// stop() ends a running child: SIGINT on POSIX, which the child handles;
// on Windows the child is terminated with the status of an interruption.
TEST(ChildProcessTest, StopEndsTheChildAsAnInterruption) {
    SetChildMode("wait");
    ChildProcess child;
    HandOverError error;
    const bool started =
        child.start(RunningProgram(), {"platform_tests", "--gtest_filter=ChildProcessTest.ChildSide"}, error);
    SetChildMode("");
    ASSERT_TRUE(started) << error.message;
    ASSERT_NE(ReadChild(child, "ready\n").find("ready\n"), std::string::npos);
    child.stop();
    const std::string rest = ReadChild(child);
#ifndef _WIN32
    EXPECT_NE(rest.find("interrupted\n"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("not interrupted"), std::string::npos) << rest;
#endif
    EXPECT_EQ(child.wait(), 130);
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
