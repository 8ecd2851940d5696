#include "platform/DirectorySearch.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/TextEncoding.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/FileAccess.h"
#endif

namespace kelvorin::platform {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
    // Iterative matcher with one backtrack point: linear in practice and no
    // recursion on long patterns.
    std::size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

// A lead byte of a two-byte Shift JIS character.
bool IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The Shift JIS bytes with ASCII letters upper-cased (never a trail byte,
// which may look like one).
std::string FoldedShiftJis(const std::string& text) {
    std::string folded = text;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (IsShiftJisLead(static_cast<unsigned char>(folded[i])) && i + 1 < folded.size()) {
            ++i;
        } else {
            folded[i] = Upper(folded[i]);
        }
    }
    return folded;
}

}  // namespace

std::string FoldedName(const std::string& name) {
    if (const std::optional<std::string> sjis = SystemTextToShiftJis(name)) return FoldedShiftJis(*sjis);
    std::string folded = name;
    for (char& c : folded) c = Upper(c);
    return folded;
}

namespace {

// How a name is ordered: its Shift JIS bytes (its own bytes when Shift JIS
// cannot hold it), folded and as they are.
struct OrderKey {
    std::string folded;
    std::string exact;
    explicit OrderKey(const std::string& name) {
        const std::optional<std::string> sjis = SystemTextToShiftJis(name);
        exact = sjis ? *sjis : name;
        folded = FoldedShiftJis(exact);
    }
};

// Bytes compared as unsigned values, as the system compares names.
bool BytesBefore(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool KeyBefore(const OrderKey& a, const OrderKey& b) {
    if (a.folded != b.folded) return BytesBefore(a.folded, b.folded);
    return BytesBefore(a.exact, b.exact);
}

}  // namespace

bool ComesBefore(const std::string& a, const std::string& b) { return KeyBefore(OrderKey(a), OrderKey(b)); }

bool DirectorySearch::first(const std::string& pattern, std::string& name) {
    close();
    std::size_t cut = pattern.find_last_of(kPathSeparator);
    std::string folder = cut == std::string::npos ? std::string(".") : pattern.substr(0, cut);
    std::string wildcard = cut == std::string::npos ? pattern : pattern.substr(cut + 1);

    // Every entry of the folder is read and matched here, so that matching
    // and order are the same on every system (no 8.3 short names).
#ifdef _WIN32
    // Names are handed out in the ANSI code page, the encoding in which every
    // other file operation takes them. The wide search tells a name that the
    // code page cannot hold (the narrow one would give it with "?" in place
    // of its characters, a name that opens nothing).
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WidePath(MakePath(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    const bool utf8 = GetACP() == CP_UTF8;
    do {
        BOOL usedDefault = FALSE;
        char narrow[MAX_PATH * 4];
        const int size = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, found.cFileName, -1, narrow,
                                             sizeof narrow, nullptr, utf8 ? nullptr : &usedDefault);
        if (size <= 0) continue;
        std::string entryName = narrow;
        if (entryName == "." || entryName == "..") continue;
        if (!MatchesWildcard(wildcard, entryName)) continue;
        if (usedDefault) {
            unheld_.push_back(std::move(entryName));
        } else {
            matches_.push_back(std::move(entryName));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
#else
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return false;
    for (const auto& entry : it) {
        std::string entryName = entry.path().filename().string();
        if (entryName == "." || entryName == "..") continue;
        if (MatchesWildcard(wildcard, entryName)) matches_.push_back(std::move(entryName));
    }
#endif
    // Each name's key is made once.
    std::vector<std::pair<OrderKey, std::string>> keyed;
    keyed.reserve(matches_.size());
    for (std::string& match : matches_) keyed.emplace_back(OrderKey(match), std::move(match));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return KeyBefore(a.first, b.first); });
    for (std::size_t i = 0; i < keyed.size(); ++i) matches_[i] = std::move(keyed[i].second);
    return next(name);
}

bool DirectorySearch::next(std::string& name) {
    if (next_ >= matches_.size()) return false;
    name = matches_[next_++];
    return true;
}

void DirectorySearch::close() {
    matches_.clear();
    unheld_.clear();
    next_ = 0;
}

}  // namespace kelvorin::platform
