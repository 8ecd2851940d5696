/*
 * Runs the current test again in a child process of the same program, with another current
 * directory. RunInChild hands over the test's full name and the scratch directory in two
 * environment variables and filters the child to that one test. In the child InChildCase finds its
 * own name there, so the body runs instead of starting a further child.
 */
#include "support/ChildCase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/Process.h"

namespace kelvorin::test {

namespace {

constexpr const char* kCaseVariable = "KELVORIN_CHILD_CASE";
constexpr const char* kScratchVariable = "KELVORIN_CHILD_SCRATCH";

std::string RunningTest() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info == nullptr ? std::string() : std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace

void SetEnvironmentValue(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

bool InChildCase() {
    const char* value = std::getenv(kCaseVariable);
    // The full name has to match, so a variable set for one test does not make another believe it
    // is the child.
    return value != nullptr && *value != '\0' && value == RunningTest();
}

std::filesystem::path ChildScratchDirectory() {
    const char* value = std::getenv(kScratchVariable);
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

void RunInChild(const std::filesystem::path& scratch, const std::filesystem::path& currentDirectory) {
    const std::string name = RunningTest();
    ASSERT_FALSE(name.empty());
    platform::ChildProcess child;
    platform::HandOverError error;
    SetEnvironmentValue(kCaseVariable, name);
    SetEnvironmentValue(kScratchVariable, scratch.string());
    const bool started =
        child.start(platform::RunningProgram(), {"test", "--gtest_filter=" + name}, error, currentDirectory);
    // The child got its copy at the start. Both are cleared before the assertion, which returns on
    // failure and would otherwise leave them set for later tests.
    SetEnvironmentValue(kCaseVariable, "");
    SetEnvironmentValue(kScratchVariable, "");
    ASSERT_TRUE(started) << error.message;
    std::string output;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && child.read(output, 100)) {
    }
    if (child.running()) child.stop();
    EXPECT_EQ(child.wait(), 0) << "the case in a child in " << currentDirectory.string() << ":\n" << output;
    // A case that did not run (a wrong filter) would pass unseen.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace kelvorin::test
