/*
 * Runs other programs in two ways, each written once for Windows and once for POSIX. HandOver
 * gives the whole run to another program, while ChildProcess keeps a child alongside, with one
 * pipe into its standard input and one pipe out for both its output and its errors. The order for
 * a child is start(), read() until it returns false, then wait() for the status. stop() only
 * closes the input and starts a grace period; later calls of read() or wait() end the child by
 * force once that period is over.
 */
#include "platform/Process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/TextEncoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn below, so that a child gets this process's environment.
extern char** environ;
#endif

namespace kelvorin::platform {

#ifdef _WIN32

namespace {

// The system allocates the text itself, which is why the address of the pointer is passed as if it
// were a buffer and why LocalFree must release it. A code without a text gives "error " and its
// number. The trailing full stop and line break go, so that the message can stand inside a longer
// line.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// The command line of the arguments, each quoted for the C runtime's parser,
// writable as CreateProcessW wants it. The arguments are in the ANSI code
// page, as the C runtime hands them out; the command line is UTF-16.
std::vector<wchar_t> CommandLine(const std::vector<std::string>& arguments) {
    std::wstring commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) commandLine.push_back(L' ');
        commandLine += QuoteCommandLineArgument<wchar_t>(Widen(argument, NarrowEncoding::System));
    }
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    // The copy above takes the characters without the string's terminator, which CreateProcessW
    // needs.
    writable.push_back(L'\0');
    return writable;
}

// Ctrl+C and Ctrl+Break reach every process of the console: the child stops
// its run and ends with its status, which this process then passes on.
BOOL WINAPI LeaveToChild(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// Inheritable copies of this process's standard handles, the only handles the
// child inherits.
class InheritedHandles {
public:
    // Copies are made so that the process's own handles keep their inheritance setting. A standard
    // handle that is absent or cannot be copied stays null in standard_ and is left out of all_,
    // because the handle list given to CreateProcessW may hold valid handles only.
    InheritedHandles() {
        const DWORD ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        for (int i = 0; i < 3; ++i) {
            const HANDLE own = GetStdHandle(ids[i]);
            if (own == nullptr || own == INVALID_HANDLE_VALUE) continue;
            HANDLE copy = nullptr;
            if (DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                                DUPLICATE_SAME_ACCESS)) {
                standard_[i] = copy;
                all_.push_back(copy);
            }
        }
    }
    ~InheritedHandles() {
        for (HANDLE h : all_) CloseHandle(h);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    HANDLE standard(int i) const { return standard_[i]; }
    std::vector<HANDLE>& all() { return all_; }

private:
    HANDLE standard_[3] = {nullptr, nullptr, nullptr};
    std::vector<HANDLE> all_;
};

}  // namespace

std::filesystem::path RunningProgram() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (buffer.size() <= 32768) {
        // A path that does not fit is cut and the buffer's size returned, so only n below the size
        // proves a whole path. With 260 characters and n = 260 the next try has 520.
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

// Windows cannot replace a running process, so the program runs as a child and this process waits
// for it, then returns true with the child's status. On false, error is filled and status is left
// as it was.
bool HandOver(const std::filesystem::path& program, const std::vector<std::string>& arguments, int& status,
              HandOverError& error) {
    const std::wstring application = program.wstring();
    std::vector<wchar_t> writable = CommandLine(arguments);

    InheritedHandles handles;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // Holds the attribute list itself, so it must stay alive and unresized until the list is
    // deleted after CreateProcessW.
    std::vector<char> attributeBuffer;
    DWORD flags = 0;
    if (!handles.all().empty()) {
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = handles.standard(0);
        startup.StartupInfo.hStdOutput = handles.standard(1);
        startup.StartupInfo.hStdError = handles.standard(2);
        SIZE_T size = 0;
        // This first call is expected to fail; it only reports the size the list needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributeBuffer.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
        if (InitializeProcThreadAttributeList(list, 1, 0, &size) &&
            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.all().data(),
                                      handles.all().size() * sizeof(HANDLE), nullptr, nullptr)) {
            startup.lpAttributeList = list;
            // Without this flag CreateProcessW would not look at lpAttributeList behind the plain
            // startup structure.
            flags |= EXTENDED_STARTUPINFO_PRESENT;
        }
    }

    // Set before the child starts, so that a Ctrl+C arriving right after the start does not end
    // this process and lose the status. Both ways out below take it off again.
    SetConsoleCtrlHandler(LeaveToChild, TRUE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr,
                                        handles.all().empty() ? FALSE : TRUE, flags, nullptr, nullptr,
                                        &startup.StartupInfo, &process);
    // Read at once, since the clean-up calls that follow may change the last error.
    const DWORD startError = started ? 0 : GetLastError();
    if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!started) {
        SetConsoleCtrlHandler(LeaveToChild, FALSE);
        error.missing = startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND;
        error.message = SystemMessage(startError);
        return false;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    // The status reported should the query fail, so that a failure does not pass for success.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    SetConsoleCtrlHandler(LeaveToChild, FALSE);
    // Codes above the int range turn negative: 0xC0000005, an access violation, becomes
    // -1073741819.
    status = static_cast<int>(exitCode);
    return true;
}

// A child still running is not left behind: it is asked to end and given the grace period, then
// ended by force. Destruction can therefore block for that long.
ChildProcess::~ChildProcess() {
    if (running()) {
        stop();
        wait();
    }
    if (input_ != nullptr) CloseHandle(static_cast<HANDLE>(input_));
    if (output_ != nullptr) CloseHandle(static_cast<HANDLE>(output_));
    if (process_ != nullptr) CloseHandle(static_cast<HANDLE>(process_));
}

// The members change only after the new child has started, so a failed start leaves an earlier
// child's unread output readable.
bool ChildProcess::start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         HandOverError& error, const std::filesystem::path& directory) {
    if (running()) {
        error = HandOverError{false, "a child is running already"};
        return false;
    }
    const std::wstring application = program.wstring();
    std::vector<wchar_t> writable = CommandLine(arguments);

    // The output pipe's write end and the input pipe's read end are the only
    // handles the child inherits. The input's write end is never
    // inheritable, so that no child holds it open.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        error = HandOverError{false, SystemMessage(GetLastError())};
        return false;
    }
    // CreatePipe made both ends inheritable; the reading end stays with this process. The input
    // pipe goes the other way: created private, then only its reading end opened to inheritance.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, nullptr, 0) ||
        !SetHandleInformation(inputRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        error = HandOverError{false, SystemMessage(GetLastError())};
        // Ends that were never created are still null and are skipped.
        for (HANDLE h : {readEnd, writeEnd, inputRead, inputWrite}) {
            if (h != nullptr) CloseHandle(h);
        }
        return false;
    }
    HANDLE handles[2] = {writeEnd, inputRead};
    const DWORD handleCount = 2;

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inputRead;
    startup.StartupInfo.hStdOutput = writeEnd;
    // Errors share the output's pipe, so read() delivers both as one stream.
    startup.StartupInfo.hStdError = writeEnd;
    std::vector<char> attributeBuffer;
    DWORD flags = CREATE_NO_WINDOW;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributeBuffer.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    if (InitializeProcThreadAttributeList(list, 1, 0, &size) &&
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, handleCount * sizeof(HANDLE),
                                  nullptr, nullptr)) {
        startup.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION process{};
    // An empty directory becomes a null pointer below, which starts the child in this process's
    // current directory.
    const std::wstring folder = directory.wstring();
    const BOOL started = CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process);
    const DWORD startError = started ? 0 : GetLastError();
    if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
    // The child has its own copies now. Were this write end kept open, the pipe would never count
    // as broken and read() would never return false.
    CloseHandle(writeEnd);
    CloseHandle(inputRead);
    if (!started) {
        CloseHandle(readEnd);
        CloseHandle(inputWrite);
        error = HandOverError{startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND,
                              SystemMessage(startError)};
        return false;
    }
    CloseHandle(process.hThread);
    // What an earlier child left, such as output not read to its end, is released only now that
    // its successor runs.
    for (void* old : {output_, process_, input_}) {
        if (old != nullptr) CloseHandle(static_cast<HANDLE>(old));
    }
    process_ = process.hProcess;
    output_ = readEnd;
    input_ = inputWrite;
    stopping_ = false;
    endedHard_ = false;
    return true;
}

// True means that more may come, even when nothing was appended; false means that the output is
// closed. One call appends at most 4096 bytes. The end of the output does not give the status, for
// which wait() is still needed.
bool ChildProcess::read(std::string& text, int waitMilliseconds) {
    stopHardWhenOverdue();
    if (output_ == nullptr) return false;
    const HANDLE pipe = static_cast<HANDLE>(output_);
    // An anonymous pipe has no wait of its own: it is looked at until
    // something is there or the time is up.
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(waitMilliseconds < 0 ? 0 : waitMilliseconds);
    for (;;) {
        DWORD available = 0;
        // Fails once the child's end is closed and everything written has been read, which is the
        // normal end of the output.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            CloseHandle(pipe);
            output_ = nullptr;
            return false;
        }
        if (available > 0) {
            char buffer[4096];
            DWORD n = 0;
            // No more is asked for than is there: 10 waiting bytes are read as 10, while of 9000
            // the first 4096 are taken and the rest stays for later calls.
            const DWORD want = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
            if (!ReadFile(pipe, buffer, want, &n, nullptr) || n == 0) {
                CloseHandle(pipe);
                output_ = nullptr;
                return false;
            }
            text.append(buffer, n);
            return true;
        }
        if (GetTickCount64() >= until) return true;
        Sleep(10);
    }
}

// Closing the input is the request to stop: a child that reads it sees its end. A second call does
// not restart the grace period, because stoppedAt_ is set only when stopping_ turns true.
void ChildProcess::stop() {
    if (input_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(input_));
        input_ = nullptr;
    }
    if (running() && !stopping_) {
        stopping_ = true;
        stoppedAt_ = std::chrono::steady_clock::now();
    }
}

// Called from each read(), so a caller that keeps reading needs no timer of its own. endedHard_
// keeps the kill from being repeated; the process handle stays open for wait().
void ChildProcess::stopHardWhenOverdue() {
    if (!running() || !stopping_ || endedHard_ || std::chrono::steady_clock::now() - stoppedAt_ < stopGrace_) return;
    // The status of an interruption, as the child would have ended with.
    TerminateProcess(static_cast<HANDLE>(process_), 128 + 2);
    endedHard_ = true;
}

// Gives the exit status and forgets the child, so a second call returns -1. The output is not read
// here: a child blocked on a full pipe would not end, so read() should have returned false first,
// unless stop() was called.
int ChildProcess::wait() {
    if (process_ == nullptr) return -1;
    const HANDLE process = static_cast<HANDLE>(process_);
    if (stopping_ && !endedHard_) {
        const auto left = stopGrace_ - (std::chrono::steady_clock::now() - stoppedAt_);
        const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        // Waits only for what is left of the grace period. With 200 ms left the child gets those
        // 200 ms; with the time already past, the wait of 0 is a mere check.
        if (WaitForSingleObject(process, milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0) == WAIT_TIMEOUT) {
            TerminateProcess(process, 128 + 2);
            endedHard_ = true;
        }
    }
    // Needed after a forced end too, since TerminateProcess returns before the process is gone.
    WaitForSingleObject(process, INFINITE);
    DWORD exitCode = static_cast<DWORD>(-1);
    GetExitCodeProcess(process, &exitCode);
    CloseHandle(process);
    process_ = nullptr;
    // The child has ended: its input has no reader any more.
    if (input_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(input_));
        input_ = nullptr;
    }
    return static_cast<int>(exitCode);
}

// Tells whether a child is still to be waited for; one that has ended by itself counts as running
// until wait().
bool ChildProcess::running() const { return process_ != nullptr; }

#else

namespace {

// A close-on-exec pipe whose ends are not standard handles: where this
// process runs without one (a closed standard input, say), a new end could
// take its number and be overwritten when the child's standard handles are
// put in place. False with errno set when the system refuses.
bool PipeAboveStandardHandles(int (&ends)[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    for (int& end : ends) {
        if (end > STDERR_FILENO) continue;
        // Takes the lowest free number from 3 up. With standard input closed, pipe2 may give 0 and
        // 3; the 0 then moves to 4.
        const int moved = fcntl(end, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        // Both ends are still open and in the array here; the caller closes them.
        if (moved < 0) return false;
        close(end);
        end = moved;
    }
    return true;
}

}  // namespace

std::filesystem::path RunningProgram() {
    // The kernel's own record of the executable.
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error and adds no terminator, so a result that fills
    // the buffer may be incomplete and counts as unknown.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
}

// On success execv does not return: the program takes over this process, its id included, and its
// status reaches the parent directly. Every return from here is thus a failure, with status -1.
bool HandOver(const std::filesystem::path& program, const std::vector<std::string>& arguments, int& status,
              HandOverError& error) {
    // execv wants pointers to writable characters, so they point into copies, which must not
    // change while argv is in use.
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    error.missing = errno == ENOENT;
    error.message = std::strerror(errno);
    status = -1;
    return false;
}

ChildProcess::~ChildProcess() {
    if (running()) {
        stop();
        wait();
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
}

// Builds both pipes, describes the child's handles, folder and signals, then spawns it. As on
// Windows, the members are replaced only after success.
bool ChildProcess::start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         HandOverError& error, const std::filesystem::path& directory) {
    if (running()) {
        error = HandOverError{false, "a child is running already"};
        return false;
    }
    // Both pipes are close-on-exec: the child gets its ends as its standard
    // handles only, and no other child of this process gets any of them.
    int pipeEnds[2] = {-1, -1};
    // The -1 marks an end not yet opened, so the clean-up below closes just those that exist.
    int inputEnds[2] = {-1, -1};
    if (!PipeAboveStandardHandles(pipeEnds) || !PipeAboveStandardHandles(inputEnds)) {
        // The message is formed before the close calls, which could change errno.
        error = HandOverError{false, std::strerror(errno)};
        for (const int end : {pipeEnds[0], pipeEnds[1], inputEnds[0], inputEnds[1]}) {
            if (end >= 0) close(end);
        }
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose the close-on-exec mark, so 0, 1 and 2 survive into the program
    // while the originals close.
    posix_spawn_file_actions_adddup2(&actions, inputEnds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    // Changes the folder in the child only; this process stays where it is.
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // The child starts with no signal blocked and SIGINT, SIGTERM and
    // SIGPIPE as the system has them, whatever this process set for its own
    // run.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask and the default signals set above take effect only when named in these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error comes back as the result, not through errno, which is why result is what gets
    // tested and described below.
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // This process must give up the child's ends: with its own write end open, read() would never
    // see the end of the output.
    close(pipeEnds[1]);
    close(inputEnds[0]);
    if (result != 0) {
        close(pipeEnds[0]);
        close(inputEnds[1]);
        error = HandOverError{result == ENOENT, std::strerror(result)};
        return false;
    }
    pid_ = pid;
    if (output_ >= 0) close(output_);
    if (input_ >= 0) close(input_);
    output_ = pipeEnds[0];
    input_ = inputEnds[1];
    stopping_ = false;
    endedHard_ = false;
    return true;
}

// Same contract as on Windows: true when more may come, even with nothing appended, and false once
// the output has ended or failed.
bool ChildProcess::read(std::string& text, int waitMilliseconds) {
    stopHardWhenOverdue();
    if (output_ < 0) return false;
    pollfd entry{output_, POLLIN, 0};
    // poll takes a negative time as waiting without limit, so it is turned into 0, a single look.
    const int ready = poll(&entry, 1, waitMilliseconds < 0 ? 0 : waitMilliseconds);
    // A signal that cuts the wait short is no end of the output; the caller simply reads again.
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    char buffer[4096];
    // Returns 0 once every write end is closed and the pipe is empty. A process started by the
    // child that inherited its output can delay that beyond the child's own end.
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && errno == EINTR) return true;
    close(output_);
    output_ = -1;
    return false;
}

void ChildProcess::stop() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    if (running() && !stopping_) {
        stopping_ = true;
        // A steady clock, so that setting the system time neither shortens nor stretches the grace
        // period.
        stoppedAt_ = std::chrono::steady_clock::now();
    }
}

void ChildProcess::stopHardWhenOverdue() {
    if (!running() || !stopping_ || endedHard_ || std::chrono::steady_clock::now() - stoppedAt_ < stopGrace_) return;
    // Not yet waited for, the child still holds its process id, so the
    // signal cannot reach another process.
    kill(pid_, SIGKILL);
    endedHard_ = true;
}

// Collects the child and returns its status, or -1 when there is none. The output is not read
// here, so without stop() a child blocked on a full pipe would keep this waiting.
int ChildProcess::wait() {
    if (pid_ < 0) return -1;
    int status = 0;
    pid_t done = -1;
    for (;;) {
        // After stop() the child is looked at until it ends, or until it is
        // overdue and ended hard; otherwise it is waited for.
        const bool looking = stopping_ && !endedHard_;
        // With WNOHANG a result of 0 means still running, which leads to the overdue check and a
        // 10 ms pause. After the forced end the next round blocks until the child is collected.
        done = waitpid(pid_, &status, looking ? WNOHANG : 0);
        if (done < 0 && errno == EINTR) continue;
        if (done != 0) break;
        stopHardWhenOverdue();
        if (!endedHard_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Once collected, the id may be given to another process, so it must not be signalled again.
    pid_ = -1;
    // The child has ended: its input has no reader any more.
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    if (done < 0) return -1;
    // An exit with 3 gives 3; an end by a signal gives 128 plus its number as shells do, so a
    // forced end by SIGKILL (9) gives 137, where Windows gives 130.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool ChildProcess::running() const { return pid_ > 0; }

#endif

// On Windows the folder beside the program: for C:\App\run.exe and "data" it is C:\App\data,
// whether or not it exists. An empty path means that there is none to use, as on every other
// system.
std::filesystem::path BundledDataFolder(std::string_view name) {
#ifdef _WIN32
    const std::filesystem::path self = RunningProgram();
    if (self.empty()) return {};
    return self.parent_path() / std::filesystem::path(std::string(name));
#else
    static_cast<void>(name);
    return {};
#endif
}

}  // namespace kelvorin::platform
