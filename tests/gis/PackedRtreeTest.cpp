// The packed spatial index, written into SQLite's own R*Tree tables in an
// in-memory database and read back by SQLite: its structure passes
// rtreecheck(), it holds every entry once, and window queries find exactly
// the boxes that a scan finds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gis/PackedRtree.h"

namespace kelvorin::gis {
namespace {

struct Box {
    std::int64_t id;
    double minX, maxX, minY, maxY;
};

class PackedRtreeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        Exec("CREATE VIRTUAL TABLE rtree_t_geom USING rtree(id, minx, maxx, miny, maxy)");
    }
    void TearDown() override { sqlite3_close(db_); }

    void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

    std::string Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        std::string out;
        if (sqlite3_step(statement) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return out;
    }

    std::set<std::int64_t> Query(double minX, double maxX, double minY, double maxY) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "SELECT id FROM rtree_t_geom WHERE maxx >= ? AND minx <= ? AND maxy >= ? AND miny <= ?",
                           -1, &statement, nullptr);
        sqlite3_bind_double(statement, 1, minX);
        sqlite3_bind_double(statement, 2, maxX);
        sqlite3_bind_double(statement, 3, minY);
        sqlite3_bind_double(statement, 4, maxY);
        std::set<std::int64_t> ids;
        while (sqlite3_step(statement) == SQLITE_ROW) ids.insert(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        return ids;
    }

    sqlite3* db_ = nullptr;
};

// Features of a sheet: points and small boxes, scattered (DM elements come
// by code, not by place) or in runs along a line.
std::vector<Box> Boxes(std::size_t count, unsigned seed, bool scattered) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = scattered ? unit(random) : static_cast<double>(i) / static_cast<double>(count);
        const double x = -20000.0 + 2000.0 * t;
        const double y = -41500.0 + 1500.0 * (scattered ? unit(random) : std::sin(t * 40.0) / 2 + 0.5);
        const double w = unit(random) < 0.3 ? 0.0 : 30.0 * unit(random);
        boxes.push_back({static_cast<std::int64_t>(i + 1), x, x + w, y, y + w / 2});
    }
    return boxes;
}

TEST_F(PackedRtreeTest, TheTreeHoldsEveryEntryOnceAndFindsWhatAScanFinds) {
    struct Case {
        std::size_t count;
        bool scattered;
        std::size_t flushAt;  // 0: none; else a flush of the entries held after this many
    };
    // Empty, one leaf, one leaf too many, a two-level tree whose top holds a
    // single node, three levels, more than one chunk, and a flush between.
    const Case cases[] = {{0, true, 0},      {1, true, 0},     {51, true, 0},     {52, true, 0},
                          {2601, false, 0},  {2602, true, 0},  {70000, true, 0},  {66000, false, 0},
                          {5000, true, 1234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries");
        Exec("DELETE FROM rtree_t_geom");
        const std::vector<Box> boxes = Boxes(c.count, static_cast<unsigned>(c.count), c.scattered);
        Exec("BEGIN");
        {
            PackedRtree tree;
            ASSERT_TRUE(tree.begin(db_, "rtree_t_geom")) << tree.error();
            for (const Box& b : boxes) {
                ASSERT_TRUE(tree.add(b.id, b.minX, b.maxX, b.minY, b.maxY));
                if (static_cast<std::size_t>(b.id) == c.flushAt) {
                    ASSERT_TRUE(tree.flush());
                }
            }
            ASSERT_TRUE(tree.finish()) << tree.error();
        }
        Exec("COMMIT");
        EXPECT_EQ(Text("SELECT rtreecheck('rtree_t_geom')"), "ok");
        EXPECT_EQ(Text("SELECT count(*) FROM rtree_t_geom"), std::to_string(c.count));
        EXPECT_EQ(Text("SELECT count(DISTINCT id) FROM rtree_t_geom"), std::to_string(c.count));
        // Each entry's box holds its own.
        EXPECT_EQ(Text("SELECT count(*) FROM rtree_t_geom WHERE minx > maxx OR miny > maxy"), "0");
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int q = 0; q < 20; ++q) {
            const double x = -20000.0 + 2000.0 * unit(random);
            const double y = -41500.0 + 1500.0 * unit(random);
            const double size = q < 10 ? 50.0 : 500.0;
            std::set<std::int64_t> scan;
            for (const Box& b : boxes) {
                if (b.maxX >= x && b.minX <= x + size && b.maxY >= y && b.minY <= y + size) scan.insert(b.id);
            }
            // The tree's boxes are floats rounded outwards: it may find a box
            // that only touches the window within a float's step, never miss one.
            const std::set<std::int64_t> found = Query(x, x + size, y, y + size);
            EXPECT_TRUE(std::includes(found.begin(), found.end(), scan.begin(), scan.end()));
            EXPECT_LE(found.size(), scan.size() + 2);
        }
        // SQLite keeps the tree as its own afterwards: an insert and a delete.
        Exec("INSERT INTO rtree_t_geom VALUES (9999999, 0, 1, 0, 1)");
        Exec("DELETE FROM rtree_t_geom WHERE id = 1");
        EXPECT_EQ(Text("SELECT rtreecheck('rtree_t_geom')"), "ok");
    }
}

// A clustered tree: a window of a hundredth of the sheet reads few nodes
// (SQLite counts the rows it reads from the node table).
TEST_F(PackedRtreeTest, NeighbouringEntriesShareLeaves) {
    const std::vector<Box> boxes = Boxes(60000, 1, true);
    Exec("BEGIN");
    PackedRtree tree;
    ASSERT_TRUE(tree.begin(db_, "rtree_t_geom"));
    for (const Box& b : boxes) ASSERT_TRUE(tree.add(b.id, b.minX, b.maxX, b.minY, b.maxY));
    ASSERT_TRUE(tree.finish());
    tree.release();
    Exec("COMMIT");
    // The leaves holding the entries of the window are far fewer than the
    // entries: an index in arrival order would give nearly one leaf each.
    const std::string meeting = Text(
        "SELECT count(DISTINCT nodeno) FROM rtree_t_geom_rowid WHERE rowid IN (SELECT id FROM rtree_t_geom "
        "WHERE maxx >= -19100 AND minx <= -18900 AND maxy >= -40800 AND miny <= -40650)");
    const std::string inWindow = Text(
        "SELECT count(*) FROM rtree_t_geom WHERE maxx >= -19100 AND minx <= -18900 AND maxy >= -40800 AND miny <= -40650");
    EXPECT_GT(std::stoi(inWindow), 300);
    EXPECT_LT(std::stoi(meeting), std::stoi(inWindow) / 10) << meeting << " leaves for " << inWindow << " entries";
}

TEST(RtreeValueTest, BoxesAreRoundedOutwardsToFloats) {
    for (double v : {0.0, 1.0, -1.0, 0.1, -0.1, -19959.123456789, -40498.000001, 1e-40, 3.4e38}) {
        EXPECT_LE(static_cast<double>(RtreeValueDown(v)), v) << v;
        EXPECT_GE(static_cast<double>(RtreeValueUp(v)), v) << v;
        EXPECT_LE(static_cast<double>(RtreeValueUp(v)) - static_cast<double>(RtreeValueDown(v)),
                  std::fabs(v) * 2.5e-7 + 1e-44)
            << v;
    }
}

}  // namespace
}  // namespace kelvorin::gis
