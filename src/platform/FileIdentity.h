// Telling whether two paths name the same file: by the file's identity (its
// device and inode, or volume and file index on Windows) where it exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::platform {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what stands at `path`, links followed; empty when nothing
// stands there or it cannot be examined.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// True when `path` itself is a symbolic link (or, on Windows, any reparse
// point such as a junction), whatever it points to.
bool IsLink(const std::string& path);

// The names of the entries of `folder` (without "." and ".."), in no
// particular order; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// `path` made absolute against the current directory and lexically
// normalised ("a/./b/../c" is "a/c"); `path` itself when that fails.
std::string AbsolutePath(const std::string& path);

// False when the process's current directory has been removed (or cannot
// be named any more).
bool CurrentDirectoryExists();

// Whether the file system compares names without regard to case (Windows).
#ifdef _WIN32
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif

}  // namespace kelvorin::platform
