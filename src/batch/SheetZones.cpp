#include "batch/SheetZones.h"

#include "batch/DmFileTable.h"
#include "dm/DmRecords.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace kelvorin {

namespace {

// The integer of record 1's columns 3-4.
int DmFileZone(const std::string& path) {
    platform::TextFileReader file;
    char record[16] = {};
    if (!file.open(path) || !file.readLine(record, sizeof record)) return 9;
    const std::string digits(record + (record[0] != '\0' && record[1] != '\0' ? 2 : 0), 2);
    return dm::SheetZone(digits.c_str());
}

}  // namespace

std::map<int, std::vector<std::string>> SelectedSheetsByZone(const ConversionRun& run) {
    std::map<int, std::vector<std::string>> zones;
    for (int i = 0; i < run.table.count; ++i) {
        if (!IsSelected(run.table, i)) continue;
        const char* name = run.table.names[i];
        zones[DmFileZone(run.path(platform::MakePath("DM", name)))].push_back(name);
    }
    return zones;
}

}  // namespace kelvorin
