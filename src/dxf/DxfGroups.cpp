/*
 * Formats DXF groups, each a code line and a value line ended by CR LF, and parses code lines
 * back. The writers format straight into the output's buffer when the code is 0 to 999 and room
 * can be reserved, and otherwise go through the writer's slower calls. Both paths must give the
 * same bytes, so a change to one belongs in the other.
 */
#include "dxf/DxfGroups.h"

#include <charconv>
#include <cstring>

#include "platform/Format.h"

namespace kelvorin {

namespace {

// The code lines of the codes 0 to 999 ("%3d" and CR LF), made once: nearly
// every line of a DXF file is one of them.
constexpr int kTabledCodes = 1000;
// Entry n starts at n * kCodeLineSize; code 70 is a blank, "70", CR and LF.
constexpr auto kCodeLines = [] {
    struct Table {
        char text[kTabledCodes * kCodeLineSize];
    } table{};
    for (int code = 0; code < kTabledCodes; ++code) {
        char* line = table.text + code * kCodeLineSize;
        line[0] = code >= 100 ? static_cast<char>('0' + code / 100) : ' ';
        line[1] = code >= 10 ? static_cast<char>('0' + code / 10 % 10) : ' ';
        line[2] = static_cast<char>('0' + code % 10);
        line[3] = '\r';
        line[4] = '\n';
    }
    return table;
}();

void WriteCodeLine(platform::TextWriter& out, int code) {
    if (code >= 0 && code < kTabledCodes) {
        out.writeRaw(kCodeLines.text + code * kCodeLineSize, kCodeLineSize);
        return;
    }
    out.writeInt(code, 3);
    out.put('\n');
}

}  // namespace

// Checks nothing: the code must be 0 to 999, the buffer must hold the value plus both line ends,
// and a line feed in the value would go out without its CR. Returns the end, from which callers
// get the length.
char* PutGroup(char* p, int code, std::string_view value) {
    std::memcpy(p, kCodeLines.text + code * kCodeLineSize, kCodeLineSize);
    std::memcpy(p + kCodeLineSize, value.data(), value.size());
    std::memcpy(p + kCodeLineSize + value.size(), "\r\n", 2);
    return p + kCodeLineSize + value.size() + 2;
}

char* PutRealGroup(char* p, int code, double value) {
    std::memcpy(p, kCodeLines.text + code * kCodeLineSize, kCodeLineSize);
    const std::size_t n = platform::FormatFixed(p + kCodeLineSize, value, 3);
    std::memcpy(p + kCodeLineSize + n, "\r\n", 2);
    return p + kCodeLineSize + n + 2;
}

bool ReadGroupCode(std::string_view line, int& code) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (!line.empty() && line.front() == '+') line.remove_prefix(1);
    // from_chars takes a minus itself, so the digit test is what refuses "-5" and "+-5".
    if (line.empty() || line.front() < '0' || line.front() > '9') return false;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), code);
    // "12a" stops early and a number too large for int gives an error; both return false, though
    // "12a" has already set code to 12.
    return error == std::errc() && end == line.data() + line.size();
}

void WriteGroupBytes(platform::TextWriter& out, const GroupBytes& groups) { out.writeRaw(groups.data(), groups.size()); }

// The longest value a group is formatted in place for.
constexpr std::size_t kInPlaceValue = 256;

void WriteGroup(platform::TextWriter& out, int code, std::string_view value) {
    // The whole group formatted into the output buffer in one go, unless the
    // value is long or holds a line feed (which becomes CR LF).
    if (code >= 0 && code < kTabledCodes && value.size() <= kInPlaceValue &&
        std::memchr(value.data(), '\n', value.size()) == nullptr) {
        // Reserves for the longest value but commits only the bytes formatted: 11 for "LINE".
        if (char* p = out.reserve(kCodeLineSize + kInPlaceValue + 2)) {
            out.commit(static_cast<std::size_t>(PutGroup(p, code, value) - p));
            return;
        }
    }
    WriteCodeLine(out, code);
    out.write(value);
    out.put('\n');
}

void WriteRealGroup(platform::TextWriter& out, int code, double value) {
    if (code >= 0 && code < kTabledCodes) {
        if (char* p = out.reserve(kRealGroupRoom)) {
            out.commit(static_cast<std::size_t>(PutRealGroup(p, code, value) - p));
            return;
        }
    }
    WriteCodeLine(out, code);
    out.writeFixed(value, 3);
    out.put('\n');
}

LayerName::LayerName(int code) {
    char digits[24];
    std::size_t n = platform::FormatInt(digits, code);
    text_[0] = '0';
    text_[1] = '-';
    size_ = 2;
    // Pads to four characters: 12 gives "0-  12", while 12345 gets no blanks and stays whole.
    for (std::size_t i = n; i < 4; ++i) text_[size_++] = ' ';
    std::memcpy(text_ + size_, digits, n);
    size_ += n;
}

}  // namespace kelvorin
