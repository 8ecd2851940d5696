// Builders for DM records in tests: texts placed at fixed columns.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace kelvorin::test {

// A record with texts placed at 1-based columns, blanks between them.
inline std::string Rec(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string s;
    for (const auto& [column, text] : fields) {
        std::size_t at = static_cast<std::size_t>(column - 1);
        if (s.size() < at + text.size()) s.resize(at + text.size(), ' ');
        s.replace(at, text.size(), text);
    }
    return s;
}

// v right-aligned in `width` characters.
inline std::string Right(long long v, int width) {
    std::string t = std::to_string(v);
    return std::string(t.size() < static_cast<std::size_t>(width) ? width - t.size() : 0, ' ') + t;
}

// An element record: tag, code, dimension, point count, record count, value.
inline std::string Elem(const char* tag, int code, int dim, int points, int records, long long value = 0) {
    return Rec({{1, tag}, {3, Right(code, 4)}, {21, std::to_string(dim)}, {28, Right(points, 4)},
                {32, Right(records, 4)}, {50, Right(value, 7)}});
}

// A coordinate record of 7-character fields.
inline std::string Fields(std::initializer_list<long long> values) {
    std::string s;
    for (long long v : values) s += Right(v, 7);
    return s;
}

}  // namespace kelvorin::test
