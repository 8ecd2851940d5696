// The work files' records held in memory: whatever the bound, and wherever
// a stream spills to its work file, the records come back as the parser
// wrote them, every real bit for bit.
#include "intermediate/WorkFileMemory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

// Reals are compared by bit pattern because == would take 0.0 and -0.0 for the same value and
// would find a NaN unequal to itself.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Reals of every form: whole thousandths (small, large, at the limit of the
// compact form and beyond it), -0.0, reals with more decimals, huge,
// subnormal, infinite and NaN values, and random bit patterns.
std::vector<double> Reals() {
    // 4503599627370.495 is 2^52 - 1 thousandths and 4503599627370.497 is 2^52 + 1, so the pair
    // stands on both sides of that power of two. The last two entries are NaNs with different
    // signs and payloads, which only a bitwise copy preserves.
    std::vector<double> reals = {0.0,
                                 -0.0,
                                 0.001,
                                 -0.001,
                                 12345678.901,
                                 -99999999.999,
                                 4503599627370.495,
                                 -4503599627370.495,
                                 4503599627370.497,
                                 9.0e15,
                                 0.1 + 0.2,
                                 1.0 / 3.0,
                                 0.0005,
                                 1e300,
                                 -1e-310,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::bit_cast<double>(std::uint64_t{0x7FF8000000000123}),
                                 std::bit_cast<double>(std::uint64_t{0xFFF0000000000001})};
    // The fixed seed gives the same values on every run, so a failing index can be reproduced.
    std::mt19937_64 random(7);
    for (int i = 0; i < 3000; ++i) {
        // The remainder is made signed before the subtraction. n then runs from -100000000000 to
        // 100000000000, which is up to 100 million either way after the division by 1000.
        const auto n = static_cast<std::int64_t>(random() % 200000000001) - 100000000000;
        reals.push_back(static_cast<double>(n) / 1000.0);
        // A neighbour of a whole number of thousandths is none.
        if (i % 10 == 0) reals.push_back(std::nextafter(static_cast<double>(n) / 1000.0, 1e300));
        // Random bits can form any double, including NaNs and subnormals.
        if (i % 10 == 5) reals.push_back(std::bit_cast<double>(random()));
    }
    // The list holds 3619 values: the 19 fixed ones, 3000 whole thousandths, 300 neighbours and
    // 300 random patterns.
    return reals;
}

// N is deduced from the array, so one function serves name and text fields of different sizes.
// With N = 8 and i = 10 the field becomes "KL", a zero, four 'z' and a final zero. i must not be
// negative.
template <std::size_t N>
void FillName(char (&field)[N], int i) {
    // Empty, short and full-length strings, and bytes behind the zero that
    // a string reader never sees.
    std::memset(field, 'z', N);
    const std::size_t length = static_cast<std::size_t>(i) % N;
    // The first letter moves with i, so neighbouring records carry different strings even where
    // their lengths agree.
    for (std::size_t k = 0; k < length; ++k) field[k] = static_cast<char>('A' + (i + k) % 26);
    field[length < N ? length : N - 1] = '\0';
    field[N - 1] = '\0';
}

// One way of sharing records between memory and work files; the test runs completely for each.
struct Bound {
    const char* what;
    // When false, writers and readers get a null stream and everything goes through the work
    // files.
    bool memory;
    // Bytes for all three streams together, handed out in pieces of the chunk size: 3 * 1024 with
    // chunks of 1024 allows three chunks.
    std::size_t limit;
    std::size_t chunk;
};

class WorkFileMemoryTest : public test::ScratchDirTest {};

// Writes the same mix of points, texts and lines under each bound, keeps a copy of every record,
// then reads all back and compares field by field.
TEST_F(WorkFileMemoryTest, RecordsComeBackBitForBitWhereverTheyWent) {
    const std::vector<double> reals = Reals();
    const Bound bounds[] = {
        {"work files only", false, 0, WorkFileMemory::kChunkSize},
        {"no memory to spend", true, 0, WorkFileMemory::kChunkSize},
        {"spilled part-way, small chunks", true, 3 * 1024, 1024},
        {"spilled later", true, 40 * 1024, 4096},
        {"all in memory", true, std::size_t{1} << 30, WorkFileMemory::kChunkSize},
    };
    for (const Bound& b : bounds) {
        SCOPED_TRACE(b.what);
        // Created outside the sheet loop, so that the second sheet meets a memory that has already
        // been filled and cleared.
        WorkFileMemory memory(b.limit, b.chunk);
        // Twice: the second sheet reuses the first one's chunks.
        for (int sheet = 0; sheet < 2; ++sheet) {
            memory.clear();
            WorkRecordWriter points, texts, lines;
            ASSERT_TRUE(points.open(PathOf("PntWrk.bin"), b.memory ? &memory.points() : nullptr));
            ASSERT_TRUE(texts.open(PathOf("TfgWrk.bin"), b.memory ? &memory.textFigures() : nullptr));
            ASSERT_TRUE(lines.open(PathOf("LinWrk.bin"), b.memory ? &memory.lines() : nullptr));
            std::vector<PointRecord> pointsIn;
            std::vector<TextFigureRecord> textsIn;
            std::vector<LineHead> headsIn;
            std::vector<PolylineVertex> verticesIn;
            const std::size_t n = reals.size();
            for (std::size_t i = 0; i < n; ++i) {
                const double r = reals[i];
                // A value from elsewhere in the list, so that exchanged x and y columns would show
                // up.
                const double s = reals[(i * 7 + 3) % n];
                // Shifted by one on the second sheet, so that records left over from the first
                // would not match.
                const int k = static_cast<int>(i) + sheet;
                PointRecord p{};
                // The product is taken unsigned because signed overflow is undefined. It spreads
                // the numbers over the whole 32-bit range: k = 1 gives -1640531535.
                p.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(k) * 2654435761u);
                p.code = -k;
                FillName(p.name, k);
                p.x = r;
                p.y = s;
                p.angle = reals[(i * 13 + 1) % n];
                points.appendPoint(p);
                pointsIn.push_back(p);
                TextFigureRecord t{};
                t.number = k;
                // Starts at the lowest 32-bit value, as height below starts at the highest; k
                // counts away from the limit, so neither overflows.
                t.code = std::numeric_limits<std::int32_t>::min() + k;
                FillName(t.name, k + 5);
                t.x = s;
                t.y = r;
                t.textKind = k % 3;
                t.vertical = -k;
                t.angle = r;
                t.height = std::numeric_limits<std::int32_t>::max() - k;
                t.width = k * 31;
                t.spacing = -1;
                t.extraValue = k % 2;
                FillName(t.text, k * 3);
                texts.appendTextFigure(t);
                textsIn.push_back(t);
                if (i % 50 == 0) {
                    LineHead h{};
                    h.number = k;
                    h.code = 2101 + k % 10;
                    FillName(h.name, k);
                    // A head announces the vertices that follow it, so the last must count only
                    // what is left: with 3619 vertices the head at 3600 gets 19.
                    h.pointCount = static_cast<std::int16_t>(i + 50 <= n ? 50 : n - i);
                    lines.appendLineHead(h);
                    headsIn.push_back(h);
                }
                // A point line's columns come with their thousandths, any
                // other vertex without.
                const PolylineVertex v{r, s};
                const double tx = r * 1000.0, ty = s * 1000.0;
                // The size test comes first and also turns away infinities and NaNs, whose
                // conversion to an integer would be undefined. Then the rounded thousandths must
                // divide back to the same value, which 0.0005 fails. Odd indexes go the other way,
                // so whole thousandths are written by both calls.
                if (std::fabs(tx) < 1e15 && std::fabs(ty) < 1e15 && std::nearbyint(tx) / 1000.0 == r &&
                    std::nearbyint(ty) / 1000.0 == s && i % 2 == 0) {
                    const std::int64_t whole[2] = {static_cast<std::int64_t>(std::nearbyint(tx)),
                                                   static_cast<std::int64_t>(std::nearbyint(ty))};
                    lines.appendColumnVertex(v, whole);
                } else {
                    lines.appendVertex(v);
                }
                verticesIn.push_back(v);
            }
            // The writers are closed before the spill state and file contents are checked and
            // before the readers open.
            ASSERT_TRUE(points.close() && texts.close() && lines.close());
            if (b.memory && b.limit < (std::size_t{1} << 20)) {
                EXPECT_TRUE(memory.lines().spilled());
            }
            if (b.limit >= (std::size_t{1} << 30)) {
                EXPECT_EQ(FileBytes("LinWrk.bin"), "");
            }

            // Each reader gets the same path and stream as its writer, since a spilled stream has
            // its records in both places.
            WorkRecordReader pointsOut, textsOut, linesOut;
            ASSERT_TRUE(pointsOut.open(PathOf("PntWrk.bin"), b.memory ? &memory.points() : nullptr));
            ASSERT_TRUE(textsOut.open(PathOf("TfgWrk.bin"), b.memory ? &memory.textFigures() : nullptr));
            ASSERT_TRUE(linesOut.open(PathOf("LinWrk.bin"), b.memory ? &memory.lines() : nullptr));
            // Points and texts are read alternately, so each reader has to keep its own position.
            for (std::size_t i = 0; i < n; ++i) {
                PointRecord p{};
                ASSERT_TRUE(pointsOut.readPoint(p)) << i;
                const PointRecord& e = pointsIn[i];
                ASSERT_EQ(p.number, e.number);
                ASSERT_EQ(p.code, e.code);
                // The comparison ends at the first zero, so the 'z' bytes behind it do not count.
                ASSERT_STREQ(p.name, e.name);
                ASSERT_EQ(Bits(p.x), Bits(e.x)) << i;
                ASSERT_EQ(Bits(p.y), Bits(e.y)) << i;
                ASSERT_EQ(Bits(p.angle), Bits(e.angle)) << i;
                TextFigureRecord t{};
                ASSERT_TRUE(textsOut.readTextFigure(t)) << i;
                const TextFigureRecord& f = textsIn[i];
                ASSERT_EQ(t.number, f.number);
                ASSERT_EQ(t.code, f.code);
                ASSERT_STREQ(t.name, f.name);
                ASSERT_EQ(Bits(t.x), Bits(f.x)) << i;
                ASSERT_EQ(Bits(t.y), Bits(f.y)) << i;
                ASSERT_EQ(Bits(t.angle), Bits(f.angle)) << i;
                ASSERT_EQ(t.textKind, f.textKind);
                ASSERT_EQ(t.vertical, f.vertical);
                ASSERT_EQ(t.height, f.height);
                ASSERT_EQ(t.width, f.width);
                ASSERT_EQ(t.spacing, f.spacing);
                ASSERT_EQ(t.extraValue, f.extraValue);
                ASSERT_STREQ(t.text, f.text);
            }
            // Runs on across the lines, because verticesIn holds the vertices of all lines in one
            // row.
            std::size_t vertex = 0;
            for (const LineHead& e : headsIn) {
                LineHead h{};
                ASSERT_TRUE(linesOut.readLineHead(h));
                ASSERT_EQ(h.number, e.number);
                ASSERT_EQ(h.code, e.code);
                ASSERT_STREQ(h.name, e.name);
                ASSERT_EQ(h.pointCount, e.pointCount);
                // The count was checked against the written head just above, so a wrong one cannot
                // size this buffer.
                std::vector<PolylineVertex> v(static_cast<std::size_t>(h.pointCount));
                ASSERT_TRUE(linesOut.readVertices(v.data(), h.pointCount));
                for (const PolylineVertex& got : v) {
                    ASSERT_EQ(Bits(got.x), Bits(verticesIn[vertex].x)) << vertex;
                    ASSERT_EQ(Bits(got.y), Bits(verticesIn[vertex].y)) << vertex;
                    ++vertex;
                }
            }
            // Nothing follows the last record.
            PointRecord p{};
            TextFigureRecord t{};
            LineHead h{};
            EXPECT_FALSE(pointsOut.readPoint(p));
            EXPECT_FALSE(textsOut.readTextFigure(t));
            EXPECT_FALSE(linesOut.readLineHead(h));
            // Closed before the files are removed, as some platforms refuse to delete an open
            // file.
            pointsOut.close();
            textsOut.close();
            linesOut.close();
            RemoveWorkFiles(folder());
        }
    }
}

// Two streams of 2000 records each compete for the five chunks, and the file sizes show how many
// records went to disk.
TEST_F(WorkFileMemoryTest, MemoryStaysWithinItsBound) {
    // Chunks of 1 KiB, at most 5 for the three streams together; a spilled
    // stream takes no records in memory again, and a cleared memory serves
    // the next sheet within the same bound.
    WorkFileMemory memory(5 * 1024, 1024);
    for (int sheet = 0; sheet < 3; ++sheet) {
        memory.clear();
        WorkRecordWriter points, lines;
        ASSERT_TRUE(points.open(PathOf("PntWrk.bin"), &memory.points()));
        ASSERT_TRUE(lines.open(PathOf("LinWrk.bin"), &memory.lines()));
        PointRecord p{};
        for (int i = 0; i < 2000; ++i) {
            p.number = i;
            points.appendPoint(p);
            // Both columns are whole thousandths: i = 3 gives 1.5 and -0.75. No line heads are
            // written, so the line file consists of vertex records alone.
            lines.appendVertex({i * 0.5, -i * 0.25});
        }
        ASSERT_TRUE(points.close() && lines.close());
        EXPECT_TRUE(memory.points().spilled() && memory.lines().spilled());
        // Each record in memory takes a few bytes: 5 KiB hold some
        // hundreds, the rest went to the files in their usual layout.
        const std::int64_t held = memory.points().records() + memory.lines().records();
        // More than 500 records in 5120 bytes means about ten bytes each at most; the upper limit
        // below means more than one byte each.
        EXPECT_GT(held, 500);
        EXPECT_LT(held, 5 * 1024);
        // Every record must be in exactly one place: if memory kept 300 points, the file has to
        // hold 1700.
        EXPECT_EQ(static_cast<std::int64_t>(FileBytes("PntWrk.bin").size()),
                  (2000 - memory.points().records()) * static_cast<std::int64_t>(kPointRecordSize));
        EXPECT_EQ(static_cast<std::int64_t>(FileBytes("LinWrk.bin").size()),
                  (2000 - memory.lines().records()) * static_cast<std::int64_t>(kVertexRecordSize));
        RemoveWorkFiles(folder());
    }
}

}  // namespace
}  // namespace kelvorin
