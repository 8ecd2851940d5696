#include "dxf/DxfGroups.h"

#include <cstring>

#include "platform/Format.h"

namespace kelvorin {

namespace {

void WriteCodeLine(platform::TextWriter& out, int code) {
    out.writeInt(code, 3);
    out.put('\n');
}

}  // namespace

void WriteGroup(platform::TextWriter& out, int code, std::string_view value) {
    WriteCodeLine(out, code);
    out.write(value);
    out.put('\n');
}

void WriteRealGroup(platform::TextWriter& out, int code, double value) {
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
    for (std::size_t i = n; i < 4; ++i) text_[size_++] = ' ';
    std::memcpy(text_ + size_, digits, n);
    size_ += n;
}

}  // namespace kelvorin
