#include "platform/DirectorySearch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

#ifdef _WIN32
#include <windows.h>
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

bool ComesBefore(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(Upper(a[i]));
        unsigned char cb = static_cast<unsigned char>(Upper(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool DirectorySearch::first(const std::string& pattern, std::string& name) {
    close();
    std::size_t cut = pattern.find_last_of(kPathSeparator);
    std::string folder = cut == std::string::npos ? std::string(".") : pattern.substr(0, cut);
    std::string wildcard = cut == std::string::npos ? pattern : pattern.substr(cut + 1);

    // Every entry of the folder is read and matched here, so that matching
    // and order are the same on every system (no 8.3 short names).
#ifdef _WIN32
    // The narrow search hands out names in the ANSI code page, the encoding
    // in which every other file operation takes them.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(MakePath(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        std::string entryName = found.cFileName;
        if (entryName == "." || entryName == "..") continue;
        if (MatchesWildcard(wildcard, entryName)) matches_.push_back(std::move(entryName));
    } while (FindNextFileA(search, &found));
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
    std::sort(matches_.begin(), matches_.end(), ComesBefore);
    return next(name);
}

bool DirectorySearch::next(std::string& name) {
    if (next_ >= matches_.size()) return false;
    name = matches_[next_++];
    return true;
}

void DirectorySearch::close() {
    matches_.clear();
    next_ = 0;
}

}  // namespace kelvorin::platform
