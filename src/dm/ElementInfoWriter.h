// The DM reader's side of the element work file (intermediate/ElementInfo.h).
#pragma once

#include <cstdint>
#include <string>

#include "intermediate/ElementInfo.h"
#include "platform/BinaryFile.h"

namespace kelvorin {

// Writes the element work file in blocks: the sheet first, then one record
// per stored entry.
class ElementInfoWriter {
public:
    bool open(const std::string& path);
    void sheet(const SheetInfo& sheet);
    void entry(InfoEntry kind, std::int32_t code, std::int32_t number, const ElementInfo& info);
    // Writes what is buffered and closes; false when any write failed.
    bool close();

private:
    void put(const unsigned char* bytes, std::size_t size);
    void putText(const std::string& text);

    platform::BinaryFile file_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace kelvorin
