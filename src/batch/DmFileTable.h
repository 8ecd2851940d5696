// The table of DM files found in the folder DM, with one selection flag each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin {

inline constexpr int kDmNameFieldSize = 26;  // 25 bytes of name and a terminator
using DmFileName = char[kDmNameFieldSize];

struct DmFileTable {
    DmFileName* names = nullptr;
    std::int16_t* selected = nullptr;
    int count = 0;
    bool held = false;
};

enum ListDmFilesStatus : int {
    kListFilled = 1,       // table filled, count at least 1
    kListNoMatch = -11,    // nothing matches, or DM cannot be searched
    kListNoMemory = -13,   // an array could not be allocated
};

// Lists "DM/*.<extension>" into the table (releasing the previous table
// first) and hands out count, names and selection flags. Names longer than 25
// bytes do not fit a name field and are left out.
int ListDmFiles(const char* extension, int* count, DmFileName** names, std::int16_t** selected);

// A name that matched the listing's pattern but is not in the table, and why.
struct LeftOutDmFile {
    std::string name;
    std::string reason;
};
// The entries the last ListDmFiles left out, in search order.
const std::vector<LeftOutDmFile>& GetLeftOutDmFiles();

const DmFileTable& GetDmFileTable();
// Releases the arrays; the table is empty afterwards.
void ReleaseDmFileTable();

}  // namespace kelvorin
