// A GeoPackage layer's spatial index (an SQLite R*Tree virtual table of
// id, minx, maxx, miny, maxy) written as a packed tree straight into the
// table's three shadow tables, instead of one R*Tree insertion per feature.
// Entries come in ascending id order and are buffered in chunks; each chunk
// is sorted along a Hilbert curve over its own extent and cut into full
// leaves, and the levels above are filled as the leaves go out, so memory
// stays bounded by the chunk whatever the layer's size. The result is an
// ordinary R*Tree: SQLite's rtreecheck() accepts it, and later inserts and
// deletes maintain it as usual.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvorin::gis {

class PackedRtree {
public:
    // Entries a chunk holds at most: 64 Ki entries of 32 bytes. A chunk is
    // cut into full leaves, so the larger it is, the fewer leaves of
    // neighbouring chunks overlap.
    static constexpr std::size_t kChunkEntries = 65536;

    PackedRtree() = default;
    PackedRtree(const PackedRtree&) = delete;
    PackedRtree& operator=(const PackedRtree&) = delete;
    ~PackedRtree();

    // The virtual table `table` of `db` must exist and be empty. False when
    // its shadow tables cannot be read or written (sqlite's message in
    // error()).
    bool begin(sqlite3* db, const std::string& table);
    // One entry; ids ascending. False after a failed write.
    bool add(std::int64_t id, double minX, double maxX, double minY, double maxY);
    // Entries held, not yet written.
    std::size_t buffered() const { return chunk_.size(); }
    // Writes the entries held (a chunk of their own) and frees their memory.
    bool flush();
    // Writes the rest and the root. False after any failed write.
    bool finish();
    const std::string& error() const { return error_; }
    // Lets go of the prepared statements, which must go before the
    // connection closes; nothing more can be written.
    void release();

private:
    struct Cell {
        std::int64_t id = 0;  // an entry's id or a child's node number
        float box[4] = {};    // minx, maxx, miny, maxy
    };
    struct Entry {
        Cell cell;
        std::uint32_t key = 0;  // Hilbert index of the box's centre
    };
    struct Level {
        std::vector<Cell> cells;
        long long written = 0;  // nodes written at this level
    };

    bool writeNode(std::size_t level, bool root);
    // Writes the blob in node_ as node `number`; `what` names a failure.
    bool putNode(std::int64_t number, const char* what);
    bool step(sqlite3_stmt* statement, std::int64_t a, std::int64_t b);
    bool fail(const char* what);

    sqlite3* db_ = nullptr;
    std::string table_;
    sqlite3_stmt* insertNode_ = nullptr;
    sqlite3_stmt* insertRowid_ = nullptr;
    sqlite3_stmt* insertRowids_ = nullptr;  // kRowidBatch rows at once
    sqlite3_stmt* insertParent_ = nullptr;
    int nodeBytes_ = 0;
    std::size_t cellsPerNode_ = 0;
    std::int64_t nextNode_ = 2;  // node 1 is the root
    std::vector<Entry> chunk_;
    std::vector<Level> levels_;
    std::int64_t lastLeaf_ = 0;  // the last leaf written
    std::vector<unsigned char> node_;  // the last node written
    std::int64_t lastNode_ = 0;
    bool failed_ = false;
    std::string error_;
};

// A double rounded to the float at or below it (Down) or at or above it (Up),
// as an R*Tree box must hold its entry's box.
float RtreeValueDown(double value);
float RtreeValueUp(double value);

}  // namespace kelvorin::gis
