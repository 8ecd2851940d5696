#include "platform/Process.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kelvorin::platform {

#ifdef _WIN32

namespace {

// The program's arguments are in the ANSI code page, as the C runtime hands
// them out; the command line of CreateProcessW is UTF-16.
std::wstring FromAnsi(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    }
    return wide;
}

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

// Ctrl+C and Ctrl+Break reach every process of the console: the child stops
// its run and ends with its status, which this process then passes on.
BOOL WINAPI LeaveToChild(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// Inheritable copies of this process's standard handles, the only handles the
// child inherits.
class InheritedHandles {
public:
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
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

bool HandOver(const std::filesystem::path& program, const std::vector<std::string>& arguments, int& status,
              HandOverError& error) {
    const std::wstring application = program.wstring();
    std::wstring commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) commandLine.push_back(L' ');
        commandLine += QuoteCommandLineArgument<wchar_t>(FromAnsi(argument));
    }
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');

    InheritedHandles handles;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    std::vector<char> attributeBuffer;
    DWORD flags = 0;
    if (!handles.all().empty()) {
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = handles.standard(0);
        startup.StartupInfo.hStdOutput = handles.standard(1);
        startup.StartupInfo.hStdError = handles.standard(2);
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributeBuffer.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
        if (InitializeProcThreadAttributeList(list, 1, 0, &size) &&
            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.all().data(),
                                      handles.all().size() * sizeof(HANDLE), nullptr, nullptr)) {
            startup.lpAttributeList = list;
            flags |= EXTENDED_STARTUPINFO_PRESENT;
        }
    }

    SetConsoleCtrlHandler(LeaveToChild, TRUE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr,
                                        handles.all().empty() ? FALSE : TRUE, flags, nullptr, nullptr,
                                        &startup.StartupInfo, &process);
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
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    SetConsoleCtrlHandler(LeaveToChild, FALSE);
    status = static_cast<int>(exitCode);
    return true;
}

#else

std::filesystem::path RunningProgram() {
    // The kernel's own record of the executable.
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
}

bool HandOver(const std::filesystem::path& program, const std::vector<std::string>& arguments, int& status,
              HandOverError& error) {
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

#endif

}  // namespace kelvorin::platform
