// Directory search with the matching and ordering of the Windows file search
// (FindFirstFile / FindNextFile / FindClose), the same on every system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelvorin::platform {

// Case-insensitive wildcard match of a whole name: '*' matches any run of
// characters (also none), '?' exactly one; letters compare after ASCII
// upper-casing. A dot in the pattern is an ordinary character.
bool MatchesWildcard(const std::string& pattern, const std::string& name);

// The order of a listing, the same on every system: names compared by their
// Shift JIS bytes (SystemTextToShiftJis; a name that Shift JIS cannot hold by
// its own bytes) after upper-casing the ASCII letters (never a trail byte),
// names equal but for case by their Shift JIS bytes as they are.
bool ComesBefore(const std::string& a, const std::string& b);

// A name as the case rule of the listing compares it, for telling whether two
// names stand for the same file: its Shift JIS bytes with the ASCII letters
// upper-cased, never the second byte of a two-byte character (which may look
// like a letter: "ア" is 83 41, "ヂ" 83 61); a name that Shift JIS cannot hold
// by its own bytes with their ASCII letters upper-cased.
std::string FoldedName(const std::string& name);

class DirectorySearch {
public:
    // Starts a search. `pattern` is a path whose last component may hold
    // wildcards ("DM/*.SHI"). Entries of every kind match, directories too;
    // "." and ".." never do. Returns false when the folder cannot be read or
    // nothing matches; otherwise `name` is the first match (no folder part).
    bool first(const std::string& pattern, std::string& name);
    // The next match; false when there is none.
    bool next(std::string& name);
    void close();
    // The matching names of the last search that the system's narrow calls
    // cannot name (on Windows, characters outside the ANSI code page), with
    // "?" for what they cannot hold; they are not among the matches.
    const std::vector<std::string>& unheld() const { return unheld_; }

private:
    std::vector<std::string> matches_;
    std::vector<std::string> unheld_;
    std::size_t next_ = 0;
};

}  // namespace kelvorin::platform
