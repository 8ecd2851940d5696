#include "platform/Clock.h"

#include <ctime>

namespace kelvorin::platform {

std::string UtcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // The reentrant forms: the C library's gmtime shares one buffer between
    // threads.
#ifdef _WIN32
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace kelvorin::platform
