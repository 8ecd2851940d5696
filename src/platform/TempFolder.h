// Private folders under the system's temporary folder, for tests, fuzz
// replays and benchmarks that need a working directory of their own, for
// files of the program's own (the GIS converter's report it reads), and the
// removal of a folder with all it holds (also a run's job folders).
#pragma once

#include <string>
#include <string_view>

namespace kelvorin::platform {

// Creates a new, empty folder under the system's temporary folder whose name
// starts with `prefix` and ends in a unique suffix; the folder did not exist
// before the call. Returns its path, or "" when none could be created.
std::string MakeTemporaryFolder(std::string_view prefix);

// Removes a folder and everything below it; false when something remained.
bool RemoveFolderTree(const std::string& path);

}  // namespace kelvorin::platform
