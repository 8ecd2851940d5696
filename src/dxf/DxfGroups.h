// DXF group lines. Every group of every DXF file is written through these
// functions: the code line is the group code right-aligned in three columns,
// the value line is the text as it is or a real with three decimals. The
// line end (CR LF) and the locale-independent number bytes come from
// platform::TextWriter.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/TextFile.h"

namespace kelvorin {

// Writes the code line ("%3d") and then the value as it is.
void WriteGroup(platform::TextWriter& out, int code, std::string_view value);
// Writes the code line ("%3d") and then the value with "%.3f".
void WriteRealGroup(platform::TextWriter& out, int code, double value);

// The layer name of a classification code: "0-" and the code with "%4d"
// (code 12 gives "0-  12", a five-digit code takes five characters).
class LayerName {
public:
    explicit LayerName(int code);
    std::string_view view() const { return {text_, size_}; }

private:
    char text_[32];
    std::size_t size_ = 0;
};

}  // namespace kelvorin
