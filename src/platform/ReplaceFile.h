// A small file written whole, replacing what stood at its path atomically.
#pragma once

#include <string>

namespace kelvorin::platform {

// Writes text to path, replacing the file atomically: a temporary file beside
// it, renamed over it (a failure leaves the earlier file as it was). Refuses
// a path at which a link or anything but a regular file stands, and leaves
// it alone: such a path is named by the user, and a link there is not
// followed. Returns "" on success, otherwise what went wrong.
std::string ReplaceFileAtomically(const std::string& path, const std::string& text);

}  // namespace kelvorin::platform
