// The running program's own file, handing a run over to another program
// with the same arguments, and running one as a child whose output is read.
#pragma once

#include <chrono>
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

// The folder of data that ships beside the running program, for a library
// that would otherwise look where the system keeps it: on Windows the folder
// `name` beside the program (a zip carries its own data); elsewhere empty,
// since the system's packages hold the data (PROJ's proj.db, say).
std::filesystem::path BundledDataFolder(std::string_view name);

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

// A program run as a child of this process, its standard output and error
// read through one pipe while this process goes on (the program's notice
// stays live). The child gets the argument vector as it is: no shell and no
// command line formed from it on POSIX; on Windows the command line is built
// with QuoteCommandLineArgument, which the C runtime's parser takes back
// exactly. Its standard input is a pipe whose write end this process alone
// holds (it is close-on-exec, not inheritable, so no other child gets it):
// stop() closes it, and the system closes it when this process ends for any
// reason, killed or crashed too. A child that watches its input
// (InputCloseWatch; kelvorin-convert --stop-when-input-closes) therefore
// stops with this process, on every system alike.
class ChildProcess {
public:
    // How long a child may take to end after stop() before it is ended hard.
    static constexpr std::chrono::milliseconds kStopGrace{30000};

    explicit ChildProcess(std::chrono::milliseconds stopGrace = kStopGrace) : stopGrace_(stopGrace) {}
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is stopped as by stop() and waited for.
    ~ChildProcess();

    // Starts program with arguments (arguments[0] is the name the program is
    // given as its own), in the current directory `directory` (empty: this
    // process's own; a relative program is then best avoided, since POSIX
    // looks it up there). False with error filled in when it cannot start.
    bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               HandOverError& error, const std::filesystem::path& directory = {});
    // Appends what the child wrote since the last call, waiting at most
    // waitMilliseconds for something to come. False once the child has
    // closed its output (it has ended or is ending) and all of it was read.
    bool read(std::string& text, int waitMilliseconds);
    // Asks the child to stop by closing its standard input: a child that
    // watches it stops as after SIGINT, discarding the sheet it is writing
    // and keeping those it finished, and ends with its status. No signal is
    // sent and nothing is terminated for it. Only as a last resort, when the
    // child has not ended stopGrace (30 s) later, does the next read() or
    // wait() end it hard (SIGKILL; on Windows TerminateProcess with status
    // 130), which can leave the output it was writing under its temporary
    // name for the next run to remove.
    void stop();
    // Waits for the child to end: its exit status, 128 + the signal when a
    // signal ended it, -1 when there is no child.
    int wait();
    bool running() const;
    // Whether stop()'s last resort ended the last child started.
    bool endedHard() const { return endedHard_; }

private:
    // Ends the child hard once stopGrace has passed since stop().
    void stopHardWhenOverdue();

    std::chrono::milliseconds stopGrace_;
    std::chrono::steady_clock::time_point stoppedAt_{};
    bool stopping_ = false;  // stop() has closed the child's input
    bool endedHard_ = false;
#ifdef _WIN32
    void* process_ = nullptr;
    void* output_ = nullptr;
    void* input_ = nullptr;
#else
    int pid_ = -1;
    int output_ = -1;
    int input_ = -1;
#endif
};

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
