// The running program's own file, and handing a run over to another program
// with the same arguments.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::platform {

// The running executable as the system records it (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows): a link, a relative name, PATH or the
// working directory it was started through do not change it. Empty when the
// system does not tell.
std::filesystem::path RunningProgram();

// Why a hand-over did not start the program.
struct HandOverError {
    bool missing = false;  // the program's file does not exist
    std::string message;   // the system's description
};

// Runs program with arguments (arguments[0] is the name the program is
// given as its own) in place of this process. On POSIX the process is
// replaced and the call returns only when that fails. On Windows the program
// runs as a child with the same console and standard handles, this process
// waits for it (leaving Ctrl+C to the child, which stops its run itself) and
// the call returns true with the child's exit status in status. Returns
// false with error filled in when the program cannot be started.
bool HandOver(const std::filesystem::path& program, const std::vector<std::string>& arguments, int& status,
              HandOverError& error);

// One argument as it goes onto a Windows command line: taken as it is when it
// has no blank, tab or quote and is not empty; otherwise in quotes, with each
// quote preceded by a backslash and each run of backslashes before a quote or
// the closing quote doubled, so the C runtime's parser gives back the
// argument exactly.
template <class Char>
std::basic_string<Char> QuoteCommandLineArgument(std::basic_string_view<Char> argument) {
    const Char quote = static_cast<Char>('"');
    const Char backslash = static_cast<Char>('\\');
    bool plain = !argument.empty();
    for (const Char c : argument) {
        if (c == static_cast<Char>(' ') || c == static_cast<Char>('\t') || c == static_cast<Char>('\n') ||
            c == static_cast<Char>('\v') || c == quote) {
            plain = false;
        }
    }
    if (plain) return std::basic_string<Char>(argument);
    std::basic_string<Char> quoted(1, quote);
    std::size_t backslashes = 0;
    for (const Char c : argument) {
        if (c == backslash) {
            ++backslashes;
            continue;
        }
        if (c == quote) {
            quoted.append(2 * backslashes + 1, backslash);
        } else {
            quoted.append(backslashes, backslash);
        }
        quoted.push_back(c);
        backslashes = 0;
    }
    quoted.append(2 * backslashes, backslash);
    quoted.push_back(quote);
    return quoted;
}

}  // namespace kelvorin::platform
