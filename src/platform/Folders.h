// Folders the outputs make, list and swap (a Shapefile output is a folder
// of files).
#pragma once

#include <string>
#include <vector>

namespace kelvorin::platform {

// Creates the folder; false when it exists already or cannot be made.
bool MakeFolder(const std::string& path);
// The names in a folder (links not followed); empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& path);
// Whether the path is a symbolic link (whatever it points to, or nothing).
bool IsLink(const std::string& path);
// Renames a file, folder or link (the link itself); never replaces
// anything at `to` (false then).
bool RenameEntry(const std::string& from, const std::string& to);

}  // namespace kelvorin::platform
