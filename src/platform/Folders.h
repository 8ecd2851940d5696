// Folders the outputs make, list and swap (a Shapefile output is a folder
// of files).
#pragma once

#include <string>
#include <vector>

#include "platform/FileIdentity.h"  // IsLink, FolderEntries

namespace kelvorin::platform {

// Creates the folder; false when it exists already or cannot be made.
bool MakeFolder(const std::string& path);
// Renames a file, folder or link (the link itself); never replaces
// anything at `to` (false then).
bool RenameEntry(const std::string& from, const std::string& to);

}  // namespace kelvorin::platform
