// The program's answer to how many bytes a file takes before its reader or
// writer fails: no limit. Nothing else stands in this file, so that a test
// program can link its own answer (a failing disk) in its place.
#include "platform/FileAccess.h"

namespace kelvorin::platform {

long long WriteBudget(const std::string&) { return -1; }

long long ReadBudget(const std::string&, ReaderKind) { return -1; }

}  // namespace kelvorin::platform
