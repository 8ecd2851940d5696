// The time of day as the run report gives it.
#pragma once

#include <string>

namespace kelvorin::platform {

// The current time in UTC as "YYYY-MM-DDTHH:MM:SSZ", whatever the process's
// locale and time zone.
std::string UtcTimestamp();

}  // namespace kelvorin::platform
