// Shared pieces of the intermediate module's tests: a scratch-directory
// fixture that resets the parser and the DXF doubles, and builders of
// intermediate-file entries in the formats the DM reader writes.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/ScratchDir.h"

namespace kelvorin::test {

// One intermediate file as it lies on disk: every "\n" as CR LF.
inline std::string OnDisk(const std::string& text) {
    std::string bytes;
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

inline std::string Printf(const char* format, double a, double b) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// SUMMARY entry of a sheet with its lower-left corner (x0, y0) and its
// upper-right corner (x1, y1).
inline std::string SummaryEntry(double x0, double y0, double x1, double y1, const char* textScale = "2500",
                                const char* sheetName = "MAP00001") {
    std::string s = "SUMMARY\n" + std::string(sheetName) + "\n800 600\n9\n0\n";
    s += Printf("%12.3lf%12.3lf\n", x0, y0);
    s += Printf("%12.3lf%12.3lf\n", x1, y0);
    s += Printf("%12.3lf%12.3lf\n", x1, y1);
    s += Printf("%12.3lf%12.3lf\n", x0, y1);
    return s + textScale + "\n";
}

inline std::string Position(double x, double y) { return Printf("%12.3lf%12.3lf", x, y) + "    0\n"; }

inline std::string Head(long number, int code) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%ld %04d\n", number, code);
    return buffer;
}

inline std::string PointEntry(long number, int code, double x, double y, double angle) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%9.3lf\n", angle);
    return "POINT\n" + Head(number, code) + "\"\"\n1\n" + Position(x, y) + buffer;
}

inline std::string LineEntry(long number, int code, const std::vector<std::pair<double, double>>& points) {
    std::string s = "LINE\n" + Head(number, code) + "\"\"\n" + std::to_string(points.size()) + "\n";
    for (const auto& [x, y] : points) s += Position(x, y);
    return s;
}

// TXTFIG entry; line5 and line6 are taken as given (without line feed).
inline std::string TextFigureEntry(long number, int code, double x, double y, const std::string& line5,
                                   const std::string& line6, const std::string& text) {
    return "TXTFIG\n" + Head(number, code) + "\"\"\n1\n" + Position(x, y) + line5 + "\n" + line6 + "\n" + text +
           "\n";
}

inline std::string TextLine5(int textKind, int vertical, double angle) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%5d%5d%9.3lf", textKind, vertical, angle);
    return buffer;
}

inline std::string TextLine6(int height, int width, int spacing, int extra) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%5d%5d%5d%5d", height, width, spacing, extra);
    return buffer;
}

}  // namespace kelvorin::test
