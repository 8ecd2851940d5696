// The table of DM files found in the folder DM, with one selection flag each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin {

inline constexpr int kDmNameFieldSize = 26;  // 25 bytes of name and a terminator
using DmFileName = char[kDmNameFieldSize];

// A name that matched the listing's pattern but is not in the table, and why.
struct LeftOutDmFile {
    std::string name;
    std::string reason;
};

// The arrays belong to the table: ReleaseDmFileTable gives them back (the run
// that holds the table releases it when it ends).
struct DmFileTable {
    DmFileName* names = nullptr;
    std::int16_t* selected = nullptr;
    int count = 0;
    bool held = false;
    // The entries the last ListDmFiles left out, in search order.
    std::vector<LeftOutDmFile> leftOut;
};

enum class ListDmFilesStatus : int {
    kListFilled = 1,       // table filled, count at least 1
    kListNoMatch = -11,    // nothing matches, or DM cannot be searched
    kListNoMemory = -13,   // an array could not be allocated
};
using enum ListDmFilesStatus;

// Lists "DM/*.<extension>" of `directory` ("" is the current one) into the
// table (releasing the previous table first) and hands out count, names and
// selection flags. Names longer than 25 bytes do not fit a name field and are
// left out.
[[nodiscard]] ListDmFilesStatus ListDmFiles(DmFileTable& table, const std::string& directory, const char* extension,
                                            int* count, DmFileName** names, std::int16_t** selected);

// Releases the arrays; the table is empty afterwards.
void ReleaseDmFileTable(DmFileTable& table);

}  // namespace kelvorin
