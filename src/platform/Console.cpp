/*
 * Gets text to the terminal and finds out what the terminal and the session can show, with
 * separate Windows and POSIX versions. On Windows, std::cout and std::cerr get a converting buffer
 * only where they lead to a console; redirected streams keep their bytes. Startup text goes around
 * those buffers, straight to the system handle, and so can be written before they are installed.
 */
#include "platform/Console.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/TextEncoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kelvorin::platform {

// Control bytes become a backslash, x and two hex digits: a line feed turns into \x0A. Bytes from
// 0x80 up pass unchanged, which keeps multi-byte characters whole.
std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative, pass the test below 0x20
        // and index kHex out of range.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

#ifdef _WIN32

namespace {

bool IsConsole(HANDLE handle) {
    // GetConsoleMode fails for files and pipes, which is what tells a console from a redirected
    // stream.
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// Writes ANSI-code-page text to a console as UTF-16, so that the console
// shows the characters whatever its own code page is. Bytes are held until a
// flush, and a lead byte whose trail byte has not come yet waits for it.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        pending_.push_back(traits_type::to_char_type(c));
        if (c == '\n') sync();
        return c;
    }
    // Only appends: a newline inside a block does not flush, unlike one that arrives through
    // overflow().
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        pending_.append(data, static_cast<std::size_t>(size));
        return size;
    }
    int sync() override {
        // Length of the prefix that ends on a character boundary. In code page 932 the bytes 41 83
        // give 1: the 41 is written, and the lead byte 83 stays for the next flush.
        std::size_t whole = 0;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            if (IsDBCSLeadByte(static_cast<BYTE>(pending_[i]))) {
                if (i + 1 >= pending_.size()) break;
                ++i;
            }
            whole = i + 1;
        }
        if (whole == 0) return 0;
        const std::wstring wide = Widen(std::string_view(pending_.data(), whole), NarrowEncoding::System);
        DWORD written = 0;
        const bool ok = wide.empty() || WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()),
                                                      &written, nullptr) != 0;
        // The prefix is dropped even when the write failed, so a later flush does not repeat it.
        pending_.erase(0, whole);
        return ok ? 0 : -1;
    }

private:
    HANDLE console_;
    std::string pending_;
};

}  // namespace

ProgressLine PrepareProgressLine() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetConsoleMode(handle, &mode) == 0) {
        return ProgressLine::None;
    }
    // Escape sequences need this mode bit, either already set or accepted now; a console that
    // refuses it gets Plain.
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
        SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        return ProgressLine::Escapes;
    }
    return ProgressLine::Plain;
}

void UseConsoleForStandardStreams() {
    // The buffers are never destroyed: the streams flush into them until
    // the very end of the process.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (IsConsole(output)) {
        // Text still in the old buffer has to leave before the swap, or it could appear after
        // later output.
        std::cout.flush();
        std::cout.rdbuf(new ConsoleBuffer(output));
    }
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (IsConsole(error)) {
        std::cerr.flush();
        std::cerr.rdbuf(new ConsoleBuffer(error));
    }
}

void WriteStartupText(const std::string& utf8, bool error) {
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        // A process without this standard handle borrows its parent's console and asks for the
        // handle again; if there is none, the text is dropped.
        if (AttachConsole(ATTACH_PARENT_PROCESS) == FALSE) return;
        stream = GetStdHandle(which);
        if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
    }
    if (IsConsole(stream)) {
        const std::wstring wide = Widen(utf8, NarrowEncoding::Utf8);
        DWORD written = 0;
        WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    WriteFile(stream, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

#else

void WriteStartupText(const std::string& utf8, bool error) {
    std::FILE* stream = error ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    // A redirected stdout is usually block-buffered, so without the flush the text would wait in
    // the buffer.
    std::fflush(stream);
}

ProgressLine PrepareProgressLine() { return isatty(STDERR_FILENO) != 0 ? ProgressLine::Escapes : ProgressLine::None; }

void UseConsoleForStandardStreams() {}

#endif

#ifdef _WIN32

bool IsSystemHelpSwitch(std::string_view argument) { return argument == "/?"; }

bool DisplayAvailable() { return true; }

#else

// Outside Windows "/?" can be an ordinary path.
bool IsSystemHelpSwitch(std::string_view) { return false; }

bool DisplayAvailable() {
    // One non-empty variable is enough, and one set to an empty string counts as unset.
    // QT_QPA_PLATFORM is included because Qt can run on a platform plugin that needs no display
    // server.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

#endif

}  // namespace kelvorin::platform
