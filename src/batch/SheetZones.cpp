#include "batch/SheetZones.h"

#include <cstring>

#include "batch/DmFileTable.h"
#include "dm/DmRecords.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace kelvorin {

namespace {

// The zone of the sheet name in record 1's columns 3-10, taken as the
// reader takes it.
int DmFileZone(const std::string& path) {
    platform::TextFileReader file;
    char line[16] = {};
    if (!file.open(path) || !file.readLine(line, sizeof line)) return 9;
    // A NUL byte ends a record's text, as it does in the reader.
    const dm::DmRecord record{line, static_cast<int>(std::strlen(line))};
    return dm::SheetZone(dm::DmField(record, 3, 10));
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
