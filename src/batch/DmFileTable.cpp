/*
 * Lists the DM files of one extension into two parallel arrays, names and selection flags, and
 * then marks which of them a run converts. ListDmFiles scans the folder twice, first to count and
 * then to fill, and records refused names with a reason in the table's leftOut. Flags start at 0,
 * so SelectNamedEntries or the caller has to set them before CountSelected and SelectedNames give
 * anything. A new listing frees the earlier arrays, so pointers handed out before it no longer
 * hold.
 */
#include "batch/DmFileTable.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DirectorySearch.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

namespace kelvorin {

namespace {

// Why a listed name cannot be a table entry; nullptr when it can.
const char* LeftOutReason(const std::string& name) {
    const std::optional<std::string> sjis = platform::SystemTextToShiftJis(name);
    if (!sjis) return kNameNotShiftJis;
    // Two limits: 25 bytes in Shift JIS, and 75 in the system's encoding, which leaves one of the
    // field's 76 for the terminator.
    if (sjis->size() > static_cast<std::size_t>(kDmNameLimit) ||
        name.size() >= static_cast<std::size_t>(kDmNameFieldSize)) {
        return kNameTooLong;
    }
    return nullptr;
}

bool FitsNameField(const std::string& name) { return LeftOutReason(name) == nullptr; }

}  // namespace

// leftOut survives the release; deleting null arrays does nothing, so a second call is harmless.
void ReleaseDmFileTable(DmFileTable& table) {
    delete[] table.names;
    delete[] table.selected;
    table.names = nullptr;
    table.selected = nullptr;
    table.count = 0;
    table.held = false;
}

int CountSelected(const DmFileTable& table) {
    int count = 0;
    for (int i = 0; i < table.count; ++i) count += IsSelected(table, i) ? 1 : 0;
    return count;
}

std::vector<std::string> SelectedNames(const DmFileTable& table) {
    std::vector<std::string> names;
    for (int i = 0; i < table.count; ++i) {
        if (IsSelected(table, i)) names.emplace_back(table.names[i]);
    }
    return names;
}

namespace {

// A file name as the table names it: without a leading folder DM.
std::string EntryName(const std::string& file) {
    // "dm/09LD351.SHI" becomes "09LD351.SHI"; a bare "DM/" has just three characters and stays
    // whole.
    if (file.size() > 3 && (file[0] == 'D' || file[0] == 'd') && (file[1] == 'M' || file[1] == 'm') &&
        (file[2] == '/' || file[2] == platform::kPathSeparator)) {
        return file.substr(3);
    }
    return file;
}

}  // namespace

std::vector<UnmatchedName> SelectNamedEntries(DmFileTable& table, const std::vector<std::string>& files) {
    for (int i = 0; i < table.count; ++i) table.selected[i] = files.empty() ? 1 : 0;
    std::vector<UnmatchedName> unmatched;
    for (const std::string& file : files) {
        const std::string name = EntryName(file);
        int exact = -1;
        std::vector<int> alike;
        for (int i = 0; i < table.count; ++i) {
            if (name == table.names[i]) exact = i;
            // The given name serves as the pattern, which brings the case-blind match; without the
            // second test a * or ? in it could select many entries.
            if (platform::MatchesWildcard(name, table.names[i]) && name.find_first_of("*?") == std::string::npos) {
                alike.push_back(i);
            }
        }
        if (exact >= 0) alike = {exact};
        for (int i : alike) table.selected[i] = 1;
        if (!alike.empty()) continue;
        UnmatchedName missing{file, nullptr};
        // The pointer refers into leftOut, so it holds until the next ListDmFiles clears that
        // vector.
        for (const LeftOutDmFile& entry : table.leftOut) {
            if (entry.name == name) missing.leftOut = &entry;
        }
        unmatched.push_back(std::move(missing));
    }
    return unmatched;
}

ListDmFilesStatus ListDmFiles(DmFileTable& table, const std::string& directory, const char* extension, int* count,
                              DmFileName** names, std::int16_t** selected) {
    ReleaseDmFileTable(table);
    table.leftOut.clear();
    *count = 0;

    const std::string pattern =
        platform::MakePath(platform::InDirectory(directory, "DM"), std::string("*.") + extension);
    platform::DirectorySearch search;
    std::string name;

    // First pass: count. A name that does not fit a name field is left out
    // rather than truncated into the name of another file.
    int matches = 0;
    for (bool found = search.first(pattern, name); found; found = search.next(name)) {
        if (const char* reason = LeftOutReason(name)) {
            table.leftOut.push_back({name, reason});
        } else {
            ++matches;
        }
    }
    for (const std::string& unheld : search.unheld()) table.leftOut.push_back({unheld, kNameNotInCodePage});
    search.close();
    if (matches == 0) return ListDmFilesStatus::kListNoMatch;

    auto* newSelected = new (std::nothrow) std::int16_t[static_cast<std::size_t>(matches)]();
    auto* newNames = new (std::nothrow) DmFileName[static_cast<std::size_t>(matches)]();
    // One array may exist without the other; delete[] accepts the null one.
    if (newSelected == nullptr || newNames == nullptr) {
        delete[] newSelected;
        delete[] newNames;
        return ListDmFilesStatus::kListNoMemory;
    }
    table.names = newNames;
    table.selected = newSelected;
    table.held = true;

    // Second pass: fill, never beyond the entries the first pass counted.
    int stored = 0;
    // Files may have come or gone since the count: extra ones are ignored here, and fewer leave
    // the tail of the arrays unused.
    for (bool found = search.first(pattern, name); found && stored < matches; found = search.next(name)) {
        if (!FitsNameField(name)) continue;
        std::memcpy(table.names[stored], name.c_str(), name.size() + 1);
        ++stored;
    }
    search.close();
    if (stored == 0) {
        // The folder emptied between the passes.
        ReleaseDmFileTable(table);
        return ListDmFilesStatus::kListNoMatch;
    }

    // Entries past stored were not filled, so count takes the stored number, not matches.
    table.count = stored;
    *count = stored;
    *names = table.names;
    *selected = table.selected;
    return ListDmFilesStatus::kListFilled;
}

}  // namespace kelvorin
