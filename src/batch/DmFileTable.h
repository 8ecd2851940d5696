// The table of DM files found in the folder DM, with one selection flag each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin {

// A table name is at most 25 bytes in Shift JIS, on every system. The field
// holds it in the system's encoding, where a Shift JIS byte may take up to
// three (UTF-8), and a terminator.
inline constexpr int kDmNameLimit = 25;
inline constexpr int kDmNameFieldSize = 3 * kDmNameLimit + 1;
using DmFileName = char[kDmNameFieldSize];

// Why ListDmFiles leaves an entry out.
inline constexpr const char* kNameTooLong = "name longer than 25 bytes";
inline constexpr const char* kNameNotShiftJis = "name holds characters that Shift JIS cannot hold";
inline constexpr const char* kNameNotInCodePage = "name holds characters that the system's code page cannot hold";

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

// Lists "DM/*.<extension>" of `directory` ("" is the current one) into the
// table (releasing the previous table first), in the order of ComesBefore
// (platform/DirectorySearch.h: by the names' Shift JIS bytes), and hands out
// count, names and selection flags. Left out, with their reasons: names the
// system's narrow calls cannot name, names Shift JIS cannot hold, and names
// longer than 25 bytes in Shift JIS; so the same folder gives the same table
// on every system.
[[nodiscard]] ListDmFilesStatus ListDmFiles(DmFileTable& table, const std::string& directory, const char* extension,
                                            int* count, DmFileName** names, std::int16_t** selected);

// Releases the arrays; the table is empty afterwards.
void ReleaseDmFileTable(DmFileTable& table);

// Whether entry `i` is selected for conversion (flag 1 or more).
inline bool IsSelected(const DmFileTable& table, int i) { return table.selected != nullptr && table.selected[i] >= 1; }
// The entries selected for conversion.
int CountSelected(const DmFileTable& table);
// The names of the selected entries, in table order.
std::vector<std::string> SelectedNames(const DmFileTable& table);

// A file that SelectNamedEntries found no entry for, as it was named, and
// the listing's reason when the table left it out (null otherwise; points
// into the table's leftOut).
struct UnmatchedName {
    std::string name;
    const LeftOutDmFile* leftOut = nullptr;
};

// Selects the entries named by `files`, or every entry when there are none;
// the others are cleared. A name may carry the folder DM ("DM/09LD351.SHI",
// as a shell completes it; either separator) and matches an entry as the
// extension does, without regard to ASCII case; an entry of exactly that
// name is taken alone where several match, and a name with * or ? matches
// none. Returns the names that matched no entry, in their order.
std::vector<UnmatchedName> SelectNamedEntries(DmFileTable& table, const std::vector<std::string>& files);

}  // namespace kelvorin
