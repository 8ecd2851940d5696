// Test support for the cases that are about the process's current directory
// (a relative path, a bare file name): the test program runs such a case
// again as a child of its own whose current directory is the one the case
// needs, so that the test process never changes its own (its tests may use
// threads, and a directory changed under them would race with them).
//
//     TEST_F(SomeTest, ABareNameIsTheCurrentDirectorys) {
//         if (!test::InChildCase()) return test::RunInChild(dir(), dir());
//         ... relative to the current directory, which is dir() ...
//     }
#pragma once

#include <filesystem>
#include <string>

namespace kelvorin::test {

// Whether this process is the child RunInChild started for the running test.
bool InChildCase();
// In such a child: the scratch directory the parent handed on.
std::filesystem::path ChildScratchDirectory();

// Runs the running test again in a child process of this test program whose
// current directory is `currentDirectory`, its fixture's scratch directory
// being `scratch` (the parent's), and fails the test (with the child's
// output) unless the child's run of it passes.
void RunInChild(const std::filesystem::path& scratch, const std::filesystem::path& currentDirectory);

// Sets the environment variable `name` of this process, which the children
// it starts from then on inherit; "" for none (the variable empty, or on
// Windows gone: the tests take either for none).
void SetEnvironmentValue(const char* name, const std::string& value);

}  // namespace kelvorin::test
