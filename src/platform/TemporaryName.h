// Names of the run's temporary files and folders, and the removal of those
// that a killed run left behind.
//
// A temporary name lies in the folder of the file it stands for and reads
//
//     .<name>~kelvorin-<process id>-<counter>-<check>.tmp<extension>
//
// where <name> is the final name, cut to at most kTemporaryStemLimit bytes
// at a character boundary, and <check> is eight hexadecimal digits of a hash
// of everything before it. So:
// - no output can carry it: the mark alone is longer than any name of the
//   DM file table, and outputs end in their own extensions;
// - it stays within the file-name limit however long the final name is;
// - a user's file does not match it by accident (the check must fit the
//   rest of the name), so the next run may remove what matches.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvorin::platform {

// The most bytes of the final name that a temporary name keeps.
inline constexpr std::size_t kTemporaryStemLimit = 64;

// A new temporary name for `path` (a file or folder to be), in the same
// folder; `extension` (".gpkg" or "") is kept at its end for libraries that
// look at it. Each call gives another name within the process.
std::string TemporaryPath(const std::string& path, std::string_view extension = {});

// True when `name` (a last path component) was formed by TemporaryPath, or
// is such a name with the ending SQLite gives its journals ("-journal",
// "-wal", "-shm").
bool IsTemporaryName(std::string_view name);

// Removes every entry of `folder` ("" for the current one) whose name is a
// temporary name: a file, a link (never what it points to), a folder with all
// it holds. For a run that holds the working directory's lock. Returns the
// number of entries removed.
int RemoveTemporaryLeftovers(const std::string& folder);

}  // namespace kelvorin::platform
