/*
 * Builds an R*Tree from the leaves up: entries gather in a chunk, the chunk is sorted and cut into
 * leaves, and each node written leaves its bounding box as a cell for the level above. Cells
 * become a node as soon as they fill one, so upper levels run on across chunks while leaves do
 * not. Calls go begin, add per entry, finish, then release or the destructor before the connection
 * closes. Every node is laid out in the one buffer node_, whose last content finish may reuse for
 * the root.
 */
#include "gis/PackedRtree.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvorin::gis {

namespace {

// The R*Tree's own limit on cells per node, whatever the page size.
constexpr int kMaxCells = 51;
// An eight-byte id and four four-byte floats make 24 bytes. After the node's four-byte header, 448
// bytes would hold (448 - 4) / 24 = 18 cells.
constexpr int kCellBytes = 8 + 4 * 4;

// The entries' rows of the rowid table go in this many per statement.
constexpr std::size_t kRowidBatch = 64;

void PutBigEndian64(unsigned char* p, std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
}

void PutBigEndianFloat(unsigned char* p, float value) {
    std::uint32_t v = 0;
    std::memcpy(&v, &value, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

void PutBigEndian16(unsigned char* p, int value) {
    p[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    p[1] = static_cast<unsigned char>(value & 0xFF);
}

// The index of (x, y) along the Hilbert curve over a 65536 x 65536 grid.
std::uint32_t HilbertIndex(std::uint32_t x, std::uint32_t y) {
    constexpr std::uint32_t n = 65536;
    std::uint64_t d = 0;
    // Each pass takes one bit of x and y, highest first, and adds the quadrant's place on the
    // curve: 0 for (0, 0), 1 for (0, 1), 2 for (1, 1), 3 for (1, 0). The flip and swap turn the
    // lower bits to that quadrant's orientation. The sixteen passes sum to at most 2^32 - 1, so
    // the result fits 32 bits.
    for (std::uint32_t s = n / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) != 0 ? 1 : 0;
        const std::uint32_t ry = (y & s) != 0 ? 1 : 0;
        d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = n - 1 - x;
                y = n - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return static_cast<std::uint32_t>(d);
}

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// The cast rounds to nearest, which may land above the value: 0.1 becomes about 0.1000000015, so
// one step down gives about 0.0999999940.
float RtreeValueDown(double value) {
    float f = static_cast<float>(value);
    if (static_cast<double>(f) > value) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

float RtreeValueUp(double value) {
    float f = static_cast<float>(value);
    if (static_cast<double>(f) < value) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

PackedRtree::~PackedRtree() { release(); }

// Finalizing a null statement does nothing, so the destructor may call this again. Setting failed_
// makes later calls to add and flush return false instead of using the statements, and begin does
// not clear it.
void PackedRtree::release() {
    sqlite3_finalize(insertNode_);
    sqlite3_finalize(insertRowid_);
    sqlite3_finalize(insertRowids_);
    sqlite3_finalize(insertParent_);
    insertNode_ = insertRowid_ = insertRowids_ = insertParent_ = nullptr;
    failed_ = true;
}

// Keeps the message of the first failure only, and returns false so that callers can end with "||
// fail(...)".
bool PackedRtree::fail(const char* what) {
    if (!failed_) error_ = std::string(what) + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "no database");
    failed_ = true;
    return false;
}

bool PackedRtree::begin(sqlite3* db, const std::string& table) {
    db_ = db;
    table_ = table;
    // The node size is the root's, which the table's creation made.
    sqlite3_stmt* size = nullptr;
    const std::string nodeTable = Quoted(table + "_node");
    const std::string query = "SELECT length(data) FROM " + nodeTable + " WHERE nodeno = 1";
    if (sqlite3_prepare_v2(db_, query.c_str(), -1, &size, nullptr) != SQLITE_OK) return fail("R-tree root");
    if (sqlite3_step(size) == SQLITE_ROW) nodeBytes_ = sqlite3_column_int(size, 0);
    sqlite3_finalize(size);
    cellsPerNode_ = static_cast<std::size_t>(std::min(kMaxCells, (nodeBytes_ - 4) / kCellBytes));
    // A node must hold at least two cells, 52 bytes, or the levels above would never shrink to a
    // single root.
    if (nodeBytes_ < 4 + 2 * kCellBytes) return fail("R-tree root");
    // OR REPLACE because node 1 is there from the table's creation and the final root has to
    // overwrite it.
    const std::string node = "INSERT OR REPLACE INTO " + nodeTable + " (nodeno, data) VALUES (?, ?)";
    const std::string rowid = "INSERT INTO " + Quoted(table + "_rowid") + " (rowid, nodeno) VALUES (?, ?)";
    std::string rowids = rowid;
    for (std::size_t i = 1; i < kRowidBatch; ++i) rowids += ", (?, ?)";
    const std::string parent = "INSERT INTO " + Quoted(table + "_parent") + " (nodeno, parentnode) VALUES (?, ?)";
    if (sqlite3_prepare_v2(db_, node.c_str(), -1, &insertNode_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, rowid.c_str(), -1, &insertRowid_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, rowids.c_str(), -1, &insertRowids_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, parent.c_str(), -1, &insertParent_, nullptr) != SQLITE_OK) {
        return fail("R-tree tables");
    }
    levels_.resize(1);
    node_.assign(static_cast<std::size_t>(nodeBytes_), 0);
    return true;
}

bool PackedRtree::step(sqlite3_stmt* statement, std::int64_t a, std::int64_t b) {
    sqlite3_bind_int64(statement, 1, a);
    sqlite3_bind_int64(statement, 2, b);
    const int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    return result == SQLITE_DONE || fail("R-tree write");
}

bool PackedRtree::putNode(std::int64_t number, const char* what) {
    sqlite3_bind_int64(insertNode_, 1, number);
    // SQLITE_STATIC makes SQLite read node_ in place, so the buffer must not change before the
    // step. The whole node goes in, zero tail included.
    sqlite3_bind_blob(insertNode_, 2, node_.data(), nodeBytes_, SQLITE_STATIC);
    const int result = sqlite3_step(insertNode_);
    sqlite3_reset(insertNode_);
    return result == SQLITE_DONE || fail(what);
}

bool PackedRtree::add(std::int64_t id, double minX, double maxX, double minY, double maxY) {
    if (failed_) return false;
    Entry entry;
    entry.cell.id = id;
    entry.cell.box[0] = RtreeValueDown(minX);
    entry.cell.box[1] = RtreeValueUp(maxX);
    entry.cell.box[2] = RtreeValueDown(minY);
    entry.cell.box[3] = RtreeValueUp(maxY);
    chunk_.push_back(entry);
    return chunk_.size() < kChunkEntries || flush();
}

bool PackedRtree::flush() {
    if (failed_) return false;
    if (chunk_.empty()) return true;
    // The Hilbert curve over the extent of the boxes' centres.
    double lowX = std::numeric_limits<double>::infinity();
    double lowY = lowX;
    double highX = -lowX;
    double highY = -lowX;
    for (const Entry& e : chunk_) {
        const double x = (double{e.cell.box[0]} + e.cell.box[1]) / 2;
        const double y = (double{e.cell.box[2]} + e.cell.box[3]) / 2;
        lowX = std::min(lowX, x);
        highX = std::max(highX, x);
        lowY = std::min(lowY, y);
        highY = std::max(highY, y);
    }
    // Centres that all share one x or y get scale 0, which avoids dividing by zero and puts them
    // at 0 on that axis.
    const double scaleX = highX > lowX ? 65535.0 / (highX - lowX) : 0.0;
    const double scaleY = highY > lowY ? 65535.0 / (highY - lowY) : 0.0;
    auto grid = [](double v) {
        // NaN and overflow land at the grid's edge.
        if (!(v > 0.0)) return 0u;
        return v >= 65535.0 ? 65535u : static_cast<std::uint32_t>(v);
    };
    for (Entry& e : chunk_) {
        const double x = (double{e.cell.box[0]} + e.cell.box[1]) / 2;
        const double y = (double{e.cell.box[2]} + e.cell.box[3]) / 2;
        e.key = HilbertIndex(grid((x - lowX) * scaleX), grid((y - lowY) * scaleY));
    }
    // By key, then by arrival (ascending ids): each key with the entry's
    // place in the chunk, eight bytes to sort instead of the entry's 32.
    std::vector<std::uint64_t> order(chunk_.size());
    // A place is below 65536 and so stays clear of the key in the upper 32 bits.
    for (std::size_t i = 0; i < chunk_.size(); ++i) order[i] = (std::uint64_t{chunk_[i].key} << 32) | i;
    std::sort(order.begin(), order.end());
    // Each entry's leaf, by its place: the places are the ids' order.
    std::vector<std::int64_t> leafAt(chunk_.size());
    std::vector<std::uint32_t> inLeaf;
    inLeaf.reserve(cellsPerNode_);
    auto writeLeaf = [this, &leafAt, &inLeaf]() {
        if (!writeNode(0, false)) return false;
        // Writing a leaf can set off writes of its ancestors, so the leaf's number comes from
        // lastLeaf_, not from lastNode_ or nextNode_.
        for (std::uint32_t place : inLeaf) leafAt[place] = lastLeaf_;
        inLeaf.clear();
        return true;
    };
    for (std::uint64_t o : order) {
        const auto place = static_cast<std::uint32_t>(o & 0xFFFFFFFFu);
        levels_[0].cells.push_back(chunk_[place].cell);
        inLeaf.push_back(place);
        if (levels_[0].cells.size() == cellsPerNode_ && !writeLeaf()) return false;
    }
    // The remainder gets a leaf of its own: with 51 cells a leaf, 65536 entries fill 1285 leaves
    // and leave one entry for the last.
    if (!levels_[0].cells.empty() && !writeLeaf()) return false;
    // The rows of the rowid table in the ids' order: appended.
    std::size_t done = 0;
    // 100 entries go out as one statement of 64 rows and 36 single ones.
    for (; done + kRowidBatch <= chunk_.size(); done += kRowidBatch) {
        for (std::size_t i = 0; i < kRowidBatch; ++i) {
            sqlite3_bind_int64(insertRowids_, static_cast<int>(2 * i + 1), chunk_[done + i].cell.id);
            sqlite3_bind_int64(insertRowids_, static_cast<int>(2 * i + 2), leafAt[done + i]);
        }
        const int result = sqlite3_step(insertRowids_);
        sqlite3_reset(insertRowids_);
        if (result != SQLITE_DONE) return fail("R-tree write");
    }
    for (; done < chunk_.size(); ++done) {
        if (!step(insertRowid_, chunk_[done].cell.id, leafAt[done])) return false;
    }
    // clear() would keep the capacity; the swap gives the memory back.
    std::vector<Entry>().swap(chunk_);
    return true;
}

// Lays out the cells of a level as one node, stores it and hands its bounds to the level above.
// Only the root carries its level, the tree's depth, in the first two bytes; the cell count
// follows in the next two.
bool PackedRtree::writeNode(std::size_t level, bool root) {
    std::vector<Cell>& cells = levels_[level].cells;
    const std::int64_t number = root ? 1 : nextNode_++;
    // A node with fewer cells than the one before would otherwise keep that one's tail.
    std::fill(node_.begin(), node_.end(), 0);
    if (root) PutBigEndian16(node_.data(), static_cast<int>(level));
    PutBigEndian16(node_.data() + 2, static_cast<int>(cells.size()));
    Cell bounds;
    bounds.id = number;
    bounds.box[0] = bounds.box[2] = std::numeric_limits<float>::infinity();
    bounds.box[1] = bounds.box[3] = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        unsigned char* p = node_.data() + 4 + kCellBytes * i;
        PutBigEndian64(p, cells[i].id);
        for (int k = 0; k < 4; ++k) PutBigEndianFloat(p + 8 + 4 * k, cells[i].box[k]);
        bounds.box[0] = std::min(bounds.box[0], cells[i].box[0]);
        bounds.box[1] = std::max(bounds.box[1], cells[i].box[1]);
        bounds.box[2] = std::min(bounds.box[2], cells[i].box[2]);
        bounds.box[3] = std::max(bounds.box[3], cells[i].box[3]);
    }
    if (!putNode(number, "R-tree node")) return false;
    if (level == 0) lastLeaf_ = number;
    // Only nodes have rows in the parent table; the entries of a leaf get theirs in the rowid
    // table from flush.
    for (const Cell& cell : cells) {
        if (level > 0 && !step(insertParent_, cell.id, number)) return false;
    }
    cells.clear();
    lastNode_ = number;
    if (root) return true;
    ++levels_[level].written;
    // Growing levels_ may move its elements, so the reference cells must not be used from here on.
    if (levels_.size() == level + 1) levels_.emplace_back();
    levels_[level + 1].cells.push_back(bounds);
    // A full parent is written at once, and so on upwards: with 51 cells a node, the 51st leaf
    // completes a node of level 1 and the 2601st one of level 2.
    return levels_[level + 1].cells.size() < cellsPerNode_ || writeNode(level + 1, false);
}

bool PackedRtree::finish() {
    if (!flush()) return false;
    for (std::size_t level = 1; level < levels_.size(); ++level) {
        Level& at = levels_[level];
        // A level that has already put out a node needs one above it, so its rest goes out as an
        // ordinary node and the root is looked for higher up. An empty table has no level 1, skips
        // the loop and keeps the root it was created with.
        if (at.written > 0) {
            if (!at.cells.empty() && !writeNode(level, false)) return false;
            continue;
        }
        if (at.cells.size() > 1) return writeNode(level, true);
        // One node below and nothing beside it: that node becomes the root.
        // It was the last one written, and its blob is still at hand. What
        // pointed at it, its entries' rows (a leaf, so few) or its
        // children's, points at node 1.
        PutBigEndian16(node_.data(), static_cast<int>(level - 1));
        // The old number has no parent row to remove, as its parent was never written.
        const std::string old = std::to_string(lastNode_);
        const std::string moves =
            "DELETE FROM " + Quoted(table_ + "_node") + " WHERE nodeno = " + old + "; " +
            (level == 1 ? "UPDATE " + Quoted(table_ + "_rowid") + " SET nodeno = 1 WHERE nodeno = " + old
                        : "UPDATE " + Quoted(table_ + "_parent") + " SET parentnode = 1 WHERE parentnode = " + old);
        if (sqlite3_exec(db_, moves.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return fail("R-tree root");
        return putNode(1, "R-tree root");
    }
    return !failed_;
}

}  // namespace kelvorin::gis
