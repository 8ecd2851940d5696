#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "platform/BinaryFile.h"
#include "support/FileFaults.h"
#include "support/ScratchDir.h"

namespace kelvorin::platform {
namespace {

using test::ScratchDirTest;
using test::SetReadFailureAfter;
using test::SetWriteFailureAfter;

TEST(TextWriterTest, LineFeedBecomesCrLfAndLoneCrStays) {
    StringTextWriter out;
    out.write("a\nb\rc\n");
    out.put('\n');
    EXPECT_EQ(out.str(), "a\r\nb\rc\r\n\r\n");
}

TEST(TextWriterTest, NumbersWithWidthAndZeroPadding) {
    StringTextWriter out;
    out.writeFixed(1.5, 3, 12);
    out.writeInt(7, 4, true);
    out.writeInt(-7, 4, true);
    out.writeInt(42, 5);
    out.writeFixed(-0.0001, 3);
    EXPECT_EQ(out.str(), "       1.5000007-007   42-0.000");
}

TEST(TextWriterTest, LargeOutputCrossesTheBuffer) {
    StringTextWriter out;
    std::string expected;
    for (int i = 0; i < 50000; ++i) {
        out.write("12345\n");
        expected += "12345\r\n";
    }
    EXPECT_EQ(out.str(), expected);
}

// Bytes written through come after the buffered ones and before later ones,
// untranslated, also when they span several of the pieces they go out in.
TEST(TextWriterTest, WriteThroughKeepsTheOrderOfTheBytes) {
    StringTextWriter out;
    std::string large;
    while (large.size() < (3u << 20) + 5) large += "  0\r\nLINE\r\n";
    out.write("head\n");
    EXPECT_TRUE(out.writeThrough(large.data(), large.size()));
    EXPECT_TRUE(out.writeThrough("", 0));
    out.write("tail\n");
    EXPECT_EQ(out.str(), "head\r\n" + large + "tail\r\n");
}

class TextFileReaderTest : public ScratchDirTest {};

// A full disk fails a write through, and the writer stays failed.
TEST_F(TextFileReaderTest, FailedWriteThroughFailsTheFile) {
    const std::string block(1 << 21, 'x');
    SetWriteFailureAfter(1 << 20);
    TextFileWriter out(PathOf("t.txt"));
    ASSERT_TRUE(out.isOpen());
    EXPECT_FALSE(out.writeThrough(block.data(), block.size()));
    SetWriteFailureAfter(-1);
    EXPECT_FALSE(out.good());
    EXPECT_FALSE(out.close());
}

// A mapping shows the file's bytes; where none is made (Windows, an empty
// file, a folder, a missing file, the read failure seam set) open() is false.
TEST_F(TextFileReaderTest, MappedFileShowsTheBytesOrRefuses) {
    PutFile("f.bin", std::string("ab\r\n\0z", 7));
    PutFile("empty.bin", "");
    std::filesystem::create_directory(PathOf("folder"));
    MappedFile map;
#ifndef _WIN32
    ASSERT_TRUE(map.open(PathOf("f.bin")));
    EXPECT_EQ(std::string(map.data(), map.size()), std::string("ab\r\n\0z", 7));
#else
    EXPECT_FALSE(map.open(PathOf("f.bin")));
#endif
    for (const std::string& path : {PathOf("empty.bin"), PathOf("folder"), PathOf("missing.bin")}) {
        EXPECT_FALSE(map.open(path)) << path;
        EXPECT_EQ(map.data(), nullptr) << path;
    }
    SetReadFailureAfter(100, ReaderKind::Binary);
    EXPECT_FALSE(map.open(PathOf("f.bin")));
    SetReadFailureAfter(-1, ReaderKind::Binary);
}

// How a test reads a file: copies (readLine), views of the reader's buffer
// (readLineView), or the two in turn.
enum class Read { Copies, Views, Mixed };
constexpr Read kReads[] = {Read::Copies, Read::Views, Read::Mixed};

// Reads pieces of `size` characters until the first failed read, as fgets
// would, the way `how` says.
std::vector<std::string> Pieces(TextFileReader& in, int size, Read how) {
    std::vector<std::string> pieces;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    for (bool view = how == Read::Views;; view = how == Read::Mixed ? !view : view) {
        if (view) {
            std::string_view line;
            if (!in.readLineView(line, size)) {
                EXPECT_TRUE(line.empty());
                break;
            }
            pieces.emplace_back(line);
        } else {
            int length = 0;
            if (!in.readLine(buffer.data(), size, &length)) break;
            EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
            pieces.emplace_back(buffer.data(), static_cast<std::size_t>(length));
        }
    }
    return pieces;
}

// Reads the whole file with a buffer of `size` characters, as fgets would.
std::vector<std::string> ReadAll(const std::string& path, int size, Read how = Read::Copies) {
    TextFileReader in(path);
    std::vector<std::string> pieces = Pieces(in, size, how);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.failed());
    return pieces;
}

TEST_F(TextFileReaderTest, SplitsLinesAsFgetsInTextMode) {
    struct Case {
        std::string bytes;
        int size;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"ab\r\ncd\n", 10, {"ab\n", "cd\n"}},
        {"ab\rcd\r\n", 10, {"ab\rcd\n"}},            // a lone CR is a character
        {"ab\r\r\n", 10, {"ab\r\n"}},                 // only the CR before LF goes
        {"abcdef\r\n", 4, {"abc", "def", "\n"}},      // at most size - 1 characters
        {"abc\r\n", 5, {"abc\n"}},                    // CR LF fits as LF
        {"no end", 100, {"no end"}},
        {"x\r", 100, {"x\r"}},
        {std::string("a\0b\n", 4), 10, {std::string("a\0b\n", 4)}},
        {"", 10, {}},
    };
    for (const Case& c : cases) {
        PutFile("f.txt", c.bytes);
        for (Read how : kReads) {
            EXPECT_EQ(ReadAll(PathOf("f.txt"), c.size, how), c.pieces)
                << "bytes: " << c.bytes << " size " << c.size << " read " << static_cast<int>(how);
        }
    }
}

TEST_F(TextFileReaderTest, CrLfAcrossTheReadBuffer) {
    // Put CR LF pairs on both sides of every 64 KiB boundary.
    std::string bytes;
    std::vector<std::string> expected;
    while (bytes.size() < 200000) {
        std::string line(65535 - (bytes.size() % 65536) % 7, 'x');
        bytes += line + "\r\n";
        expected.push_back(line + "\n");
    }
    PutFile("big.txt", bytes);
    for (Read how : kReads) EXPECT_EQ(ReadAll(PathOf("big.txt"), 70000, how), expected);
}

// A byte-at-a-time model of fgets in text mode over the first `available`
// bytes of a file: at most size - 1 characters a piece, CR LF read as LF.
std::vector<std::string> ModelPieces(const std::string& bytes, std::size_t available, int size) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    const std::size_t end = std::min(bytes.size(), available);
    while (at < end) {
        std::string piece;
        while (piece.size() < static_cast<std::size_t>(size - 1) && at < end) {
            char c = bytes[at++];
            if (c == '\r' && at < end && bytes[at] == '\n') c = bytes[at++];
            piece += c;
            if (c == '\n') break;
        }
        pieces.push_back(piece);
    }
    return pieces;
}

// Feeds `bytes` into `pipe` from another thread, in pieces of random sizes
// (many small ones, so that the reader often waits), and ends the stream.
std::thread FeedPipe(BytePipe& pipe, const std::string& bytes, std::uint64_t seed) {
    return std::thread([&pipe, &bytes, seed] {
        std::mt19937_64 next(seed);
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + next() % (next() % 4 == 0 ? 70000 : 300));
            pipe.write(bytes.data() + at, n);
            at += n;
        }
        pipe.closeWriter();
    });
}

// Reads the stream of a pipe that another thread feeds with `bytes`, the
// read seam set to `cut` bytes (negative: off), as a file reader would.
std::vector<std::string> PipePieces(const std::string& bytes, int size, Read how, long long cut, bool& failed) {
    BytePipe pipe;
    std::thread feed = FeedPipe(pipe, bytes, static_cast<std::uint64_t>(bytes.size()) + static_cast<std::uint64_t>(size));
    SetReadFailureAfter(cut);
    TextFileReader in;
    EXPECT_TRUE(in.open(pipe));
    std::vector<std::string> pieces = Pieces(in, size, how);
    SetReadFailureAfter(-1);
    failed = in.failed();
    EXPECT_EQ(in.atEnd(), !failed);
    in.close();  // the writer need not have finished: it must not wait for a closed reader
    feed.join();
    return pieces;
}

TEST_F(TextFileReaderTest, MatchesAByteModelOnGeneratedFiles) {
    // Lines of every length around the piece size and the 64 KiB read
    // buffer, with CR LF, bare LF, lone and doubled CRs and NUL bytes, read
    // whole and cut off by the read-failure seam.
    std::mt19937_64 next(2024);
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\0', '7'};
    for (int round = 0; round < 24; ++round) {
        std::string bytes;
        const std::size_t total = round % 4 == 0 ? 140000 + next() % 70000 : next() % 3000;
        while (bytes.size() < total) {
            const std::size_t length = next() % (round % 3 == 0 ? 300 : 40);
            for (std::size_t i = 0; i < length; ++i) {
                const std::uint64_t r = next() % 100;
                bytes += r < 90 ? 'x' : alphabet[r % sizeof alphabet];
            }
            const std::uint64_t ending = next() % 6;
            bytes += ending < 3 ? "\r\n" : ending < 4 ? "\n" : ending < 5 ? "\r" : "\r\r\n";
        }
        if (round % 5 == 1) bytes.pop_back();  // a last line without its LF
        PutFile("gen.txt", bytes);
        for (int size : {2, 3, 5, 33, 81, 101, 129, 300}) {
            const Read how = kReads[static_cast<std::size_t>(next() % 3)];
            SCOPED_TRACE("round " + std::to_string(round) + " size " + std::to_string(size) + " read " +
                         std::to_string(static_cast<int>(how)));
            EXPECT_EQ(ReadAll(PathOf("gen.txt"), size, how), ModelPieces(bytes, bytes.size(), size));

            const std::size_t cut = next() % (bytes.size() + 1);
            SetReadFailureAfter(static_cast<long long>(cut));
            TextFileReader in(PathOf("gen.txt"));
            const std::vector<std::string> pieces = Pieces(in, size, how);
            SetReadFailureAfter(-1);
            EXPECT_EQ(pieces, ModelPieces(bytes, cut, size)) << "failure after " << cut;
            if (cut < bytes.size()) {
                EXPECT_TRUE(in.failed()) << "failure after " << cut;
            }

            // The same bytes handed over through a pipe read the same.
            bool failed = true;
            EXPECT_EQ(PipePieces(bytes, size, how, -1, failed), ModelPieces(bytes, bytes.size(), size));
            EXPECT_FALSE(failed);
            EXPECT_EQ(PipePieces(bytes, size, how, static_cast<long long>(cut), failed), ModelPieces(bytes, cut, size))
                << "pipe, failure after " << cut;
            EXPECT_EQ(failed, cut < bytes.size()) << "pipe, failure after " << cut;
        }
    }
}

// A streaming writer creates its file empty and hands the pipe exactly the
// bytes a working file would get; its writes fail where the file's would
// (the write seam, an interrupt), and a reader that stops early does not hold
// the writer up.
TEST_F(TextFileReaderTest, StreamingWriterGivesThePipeTheFileBytes) {
    const auto writeLines = [](TextFileWriter& out) {
        for (int i = 0; i < 40000; ++i) {
            out.write("LINE\n");
            out.writeFixed(i * 0.25, 3, 12);
            out.put('\n');
        }
        return out.close();
    };
    for (const long long budget : {-1LL, 0LL, 100000LL}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        SetWriteFailureAfter(budget);
        TextFileWriter file(PathOf("file.txt"));
        const bool fileClosed = writeLines(file);
        BytePipe pipe;
        std::string streamed;
        std::thread read([&] {
            char chunk[4096];
            while (const std::size_t n = pipe.read(chunk, sizeof chunk)) streamed.append(chunk, n);
        });
        TextFileWriter out;
        ASSERT_TRUE(out.openStreaming(PathOf("stream.txt"), pipe));
        const bool streamClosed = writeLines(out);
        read.join();
        SetWriteFailureAfter(-1);
        EXPECT_EQ(streamClosed, fileClosed);
        EXPECT_EQ(streamed, FileBytes("file.txt"));
        EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("stream.txt")));
        EXPECT_EQ(std::filesystem::file_size(PathOf("stream.txt")), 0u);
    }

    BytePipe pipe;
    std::thread read([&] {
        char chunk[10];
        EXPECT_EQ(pipe.read(chunk, sizeof chunk), sizeof chunk);
        pipe.closeReader();
    });
    TextFileWriter out;
    ASSERT_TRUE(out.openStreaming(PathOf("stream.txt"), pipe));
    EXPECT_TRUE(writeLines(out));  // many more bytes than the pipe holds
    read.join();
}

TEST_F(TextFileReaderTest, ViewsOfUnopenedAndClosedReaders) {
    std::string_view line = "stale";
    TextFileReader unopened;
    EXPECT_FALSE(unopened.readLineView(line, 16));
    EXPECT_TRUE(line.empty());

    PutFile("f.txt", "abc\r\ndef");
    TextFileReader in(PathOf("f.txt"));
    EXPECT_FALSE(in.readLineView(line, 0));
    EXPECT_FALSE(in.readLineView(line, 1));  // room for the terminator only, as fgets
    ASSERT_TRUE(in.readLineView(line, 16));
    EXPECT_EQ(line, "abc\n");
    in.close();
    line = "stale";
    EXPECT_FALSE(in.readLineView(line, 16));
    EXPECT_TRUE(line.empty());
}

TEST_F(TextFileReaderTest, MissingFileAndErrorsAreNotEndOfFile) {
    TextFileReader in;
    EXPECT_FALSE(in.open(PathOf("absent.txt")));
    char buffer[8];
    EXPECT_FALSE(in.readLine(buffer, 8));
    EXPECT_FALSE(in.atEnd());

    // A folder does not open, as on Windows.
    TextFileReader dirReader;
    EXPECT_FALSE(dirReader.open(PathOf("DM")));
    BinaryFile binary;
    EXPECT_FALSE(binary.open(PathOf("DM"), BinaryFile::Mode::Read));
}

TEST_F(TextFileReaderTest, InjectedReadFailureIsAnErrorNotTheEnd) {
    PutFile("f.txt", "abc\r\ndef\r\n");
    SetReadFailureAfter(5);
    TextFileReader in(PathOf("f.txt"));
    char buffer[16];
    EXPECT_TRUE(in.readLine(buffer, 16));
    EXPECT_STREQ(buffer, "abc\n");
    EXPECT_FALSE(in.readLine(buffer, 16));
    SetReadFailureAfter(-1);
    EXPECT_TRUE(in.failed());
    EXPECT_FALSE(in.atEnd());
}

TEST_F(TextFileReaderTest, WriterAndReaderRoundTrip) {
    {
        TextFileWriter out(PathOf("t.txt"));
        ASSERT_TRUE(out.isOpen());
        out.write("one\ntwo\n");
        ASSERT_TRUE(out.close());
    }
    EXPECT_EQ(FileBytes("t.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(ReadAll(PathOf("t.txt"), 100), (std::vector<std::string>{"one\n", "two\n"}));
}

TEST_F(TextFileReaderTest, WriterCannotCreateInMissingFolder) {
    TextFileWriter out;
    EXPECT_FALSE(out.open(PathOf("nowhere/x.txt")));
    out.write("lost\n");
    EXPECT_FALSE(out.close());
}

#ifndef _WIN32
// A write that the system refuses (here the process's file size limit, as a
// full disk would) on the thread that writes the file fails the writer's
// later writes and its close(): a replacement leaves its target as it was
// and no temporary file, a working file reports the failure.
TEST_F(TextFileReaderTest, AFailedWriteOnTheWritingThreadFailsTheFile) {
    PutFile("out.txt", "earlier\r\n");
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string line(99, 'x');
    bool replaced = true, worked = true, laterWritesFailed = false;
    {
        TextFileWriter out;
        if (out.openReplacing(PathOf("out.txt"))) {
            for (int i = 0; i < 100000 && out.good(); ++i) out.write(line + "\n");
            laterWritesFailed = !out.good();
            replaced = out.close();
        }
        TextFileWriter work(PathOf("work.txt"));
        for (int i = 0; i < 100000; ++i) work.write(line + "\n");
        worked = work.close();
    }
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(laterWritesFailed);
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(worked);
    EXPECT_EQ(FileBytes("out.txt"), "earlier\r\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DM", "DXF", "Def", "out.txt", "work.txt"}));
    std::filesystem::remove(PathOf("work.txt"));
}

// Open descriptors of this process (Linux: /proc/self/fd; /dev/full makes
// writes fail). Windows has neither.
long OpenDescriptors() {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return static_cast<long>(std::distance(fds, std::filesystem::directory_iterator{}));
}

TEST_F(TextFileReaderTest, FailedWritesLeaveNoDescriptorOpen) {
    if (!std::filesystem::exists("/dev/full") || !std::filesystem::exists("/proc/self/fd")) {
        GTEST_SKIP() << "needs /dev/full and /proc/self/fd";
    }
    const std::vector<char> block(1 << 17, 'x');  // larger than any stream buffer: fails at the write
    const long before = OpenDescriptors();
    for (int i = 0; i < 5; ++i) {
        BinaryFile binary;
        // A small write fails only when the close flushes it.
        ASSERT_TRUE(binary.open("/dev/full", BinaryFile::Mode::Append));
        EXPECT_TRUE(binary.write("x", 1));
        EXPECT_FALSE(binary.close());
        // Working files and replacements are created anew, never opened on a
        // device: a full disk is the test seam for them.
        SetWriteFailureAfter(0);
        ASSERT_TRUE(binary.open(PathOf("w.bin"), BinaryFile::Mode::Write));
        EXPECT_FALSE(binary.write(block.data(), block.size()));
        EXPECT_FALSE(binary.close());
        ASSERT_TRUE(binary.open(PathOf("r.bin"), BinaryFile::Mode::Replace));
        EXPECT_FALSE(binary.write(block.data(), block.size()));
        EXPECT_FALSE(binary.close());
        // Failed and never closed: the destructor closes it.
        ASSERT_TRUE(binary.open(PathOf("w.bin"), BinaryFile::Mode::Write));
        EXPECT_FALSE(binary.write(block.data(), block.size()));

        TextFileWriter text(PathOf("t.txt"));
        ASSERT_TRUE(text.isOpen());
        // GCC 12 at -O3 cannot see that the writer's buffer is never more
        // than full, so it takes the copy into the buffer, which a block this
        // large never reaches, for a write past its end (-Warray-bounds,
        // -Wstringop-overflow): a false positive, silenced for this statement.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
        text.writeRaw(block.data(), block.size());
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
        EXPECT_FALSE(text.close());
        SetWriteFailureAfter(-1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
    // No device is ever replaced by a working file.
    TextFileWriter device;
    EXPECT_FALSE(device.open("/dev/full"));
    EXPECT_FALSE(std::filesystem::is_regular_file("/dev/full"));
}
#endif

// A binary reader takes its budget when it opens: it keeps failing after the
// failure is turned off, and the next reader of the file reads it all.
TEST_F(TextFileReaderTest, InjectedBinaryReadFailure) {
    PutFile("f.bin", "abcdef");
    SetReadFailureAfter(4, ReaderKind::Binary);
    BinaryFile in;
    ASSERT_TRUE(in.open(PathOf("f.bin"), BinaryFile::Mode::Read));
    SetReadFailureAfter(-1, ReaderKind::Binary);
    char bytes[6];
    EXPECT_TRUE(in.read(bytes, 3));
    EXPECT_FALSE(in.read(bytes, 2));  // only one byte is left before the failure
    EXPECT_FALSE(in.read(bytes, 1));
    ASSERT_TRUE(in.open(PathOf("f.bin"), BinaryFile::Mode::Read));
    EXPECT_TRUE(in.read(bytes, 6));
    EXPECT_EQ(std::string(bytes, 6), "abcdef");
}

}  // namespace
}  // namespace kelvorin::platform
