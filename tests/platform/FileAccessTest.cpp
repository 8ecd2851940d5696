/*
 * Drives the file writers, readers and run lock inside a scratch folder and checks what they leave
 * behind. Tests put entries there, run an object over them, then compare return values, file bytes
 * and the names that remain. Replacements are ended in good and bad ways, since the earlier file
 * must survive any ending but a successful close(). The pending interrupt and the armed write
 * failure live outside the objects under test, so they must be reset before they reach the next
 * step or test.
 */
#include "platform/FileAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/BinaryFile.h"
#include "platform/Interrupt.h"
#include "platform/RunLock.h"
#include "platform/TextFile.h"
#include "support/ChildCase.h"
#include "support/FileFaults.h"
#include "support/ScratchDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvorin::platform {
namespace {

namespace fs = std::filesystem;
using test::ScratchDirTest;
using test::SetWriteFailureAfter;

class FileAccessTest : public ScratchDirTest {
protected:
    // Runs even when an ASSERT leaves the test body early, so an interrupt or a write failure set
    // there does not reach the next test. Both are cleared before the base class does its own
    // work, which then runs without them.
    void TearDown() override {
        ClearInterrupt();
        SetWriteFailureAfter(-1);
        ScratchDirTest::TearDown();
    }
    // What a planted entry can be: a link to a file elsewhere, a dangling
    // link, a FIFO.
    enum class Planted { LinkToFile, DanglingLink, Fifo };
    // An ASSERT or FAIL in here returns from Plant alone; the calling test goes on. Planting
    // several links to a file gives them one shared target, written afresh with the same bytes
    // each time.
    void Plant(Planted kind, const std::string& name) {
        switch (kind) {
            case Planted::LinkToFile:
                PutFile("elsewhere", "precious\n");
                fs::create_symlink(dir() / "elsewhere", dir() / name);
                break;
            case Planted::DanglingLink:
                // The target is not created, so a writer that followed the link would make it, and
                // ExpectNothingElsewhere looks for just that name.
                fs::create_symlink(dir() / "created-elsewhere", dir() / name);
                break;
            case Planted::Fifo:
#ifdef _WIN32
                FAIL() << "no FIFOs on Windows";
#else
                ASSERT_EQ(mkfifo((dir() / name).c_str(), 0600), 0);
#endif
                break;
        }
    }
    // The planted entry's target was not written through it.
    void ExpectNothingElsewhere(Planted kind) {
        // Plant makes this file for the link to a file alone; for the other kinds there is nothing
        // to read back.
        if (kind == Planted::LinkToFile) {
            EXPECT_EQ(FileBytes("elsewhere"), "precious\n");
        }
        // Holds for every kind, as no helper here creates that name.
        EXPECT_FALSE(Exists("created-elsewhere"));
    }
    // symlink_status looks at the entry itself. With status a link to a regular file would count
    // as regular, and a writer that had left the planted link in place would pass.
    bool IsRegular(const std::string& name) { return fs::is_regular_file(fs::symlink_status(dir() / name)); }
    // Files in the scratch directory besides DM, DXF and Def.
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir())) {
            const std::string name = entry.path().filename().string();
            if (name != "DM" && name != "DXF" && name != "Def") names.push_back(name);
        }
        // A directory iterator gives names in no set order; sorted, they can be compared with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

#ifndef _WIN32
// Links, FIFOs and devices as POSIX systems have them.
TEST_F(FileAccessTest, WritersNeverGoThroughAPlantedEntry) {
    for (Planted kind : {Planted::LinkToFile, Planted::DanglingLink, Planted::Fifo}) {
        // Failures show the kind as its number: 0 for the link to a file, 1 for the dangling link,
        // 2 for the FIFO.
        SCOPED_TRACE(static_cast<int>(kind));
        Plant(kind, "work");
        Plant(kind, "out.dxf");
        Plant(kind, "out.bin");
        {
            // Three ways of writing are tried on the same kind of entry: a text file opened
            // directly, a text replacement and a binary replacement. Each must end up as a file of
            // its own at the planted name.
            TextFileWriter work;
            ASSERT_TRUE(work.open(PathOf("work")));
            work.write("w\n");
            EXPECT_TRUE(work.close());
            TextFileWriter out;
            ASSERT_TRUE(out.openReplacing(PathOf("out.dxf")));
            out.write("o\n");
            EXPECT_TRUE(out.close());
            BinaryFile binary;
            ASSERT_TRUE(binary.open(PathOf("out.bin"), BinaryFile::Mode::Replace));
            binary.write("b", 1);
            EXPECT_TRUE(binary.close());
        }
        ExpectNothingElsewhere(kind);
        EXPECT_TRUE(IsRegular("work"));
        EXPECT_TRUE(IsRegular("out.dxf"));
        // The text writer turns "\n" into "\r\n", so "w\n" is three bytes on disk; the binary file
        // keeps its single byte.
        EXPECT_EQ(FileBytes("work"), "w\r\n");
        EXPECT_EQ(FileBytes("out.dxf"), "o\r\n");
        EXPECT_EQ(FileBytes("out.bin"), "b");
        // The next kind is planted at the same names, and neither create_symlink nor mkfifo
        // accepts a name that is taken. Removing "elsewhere" when it is absent does no harm:
        // fs::remove then just returns false.
        for (const char* name : {"work", "out.dxf", "out.bin", "elsewhere"}) fs::remove(dir() / name);
    }
}

// Reading, unlike writing, may go through a link, and what counts is the entry at its end: the
// link to "plain" opens, those to devices do not. The devices would supply bytes without end, so a
// reader that accepted one and read to its end would never finish.
TEST_F(FileAccessTest, ReadersRefuseWhatIsNotARegularFile) {
    PutFile("plain", "x");
    fs::create_symlink(dir() / "plain", dir() / "link-to-plain");
    fs::create_symlink("/dev/zero", dir() / "zero");
    fs::create_symlink("/dev/urandom", dir() / "random");
    ASSERT_EQ(mkfifo((dir() / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool opens;
        EntryKind kind;
    };
    // KindOf follows links as well: "link-to-plain" is Regular and "zero" is Other. A folder and
    // an absent name also fail to open, but keep kinds of their own.
    const Case cases[] = {
        {"plain", true, EntryKind::Regular},         {"link-to-plain", true, EntryKind::Regular},
        {"zero", false, EntryKind::Other},           {"random", false, EntryKind::Other},
        {"fifo", false, EntryKind::Other},           {"DM", false, EntryKind::Directory},
        {"absent", false, EntryKind::Missing},
    };
    // The three ways of opening must agree on each entry, so that none of them accepts what
    // another refuses.
    for (const Case& c : cases) {
        // A FIFO without a writer would block an ordinary open for ever.
        const std::string path = PathOf(c.name);
        EXPECT_EQ(OpenForReading(path) != nullptr, c.opens) << c.name;
        TextFileReader text;
        EXPECT_EQ(text.open(path), c.opens) << c.name;
        BinaryFile binary;
        EXPECT_EQ(binary.open(path, BinaryFile::Mode::Read), c.opens) << c.name;
        EXPECT_EQ(KindOf(path), c.kind) << c.name;
    }
}

#endif

TEST_F(FileAccessTest, AFailedReplacementKeepsTheOldFileAndLeavesNoTemporary) {
    PutFile("out.dxf", "old\r\n");
    // Each way a replacement can end without success.
    const std::vector<std::string> endings = {"discard", "destroyed", "write fails", "interrupted"};
    // "destroyed" has no branch below: the writer simply goes out of scope without close() or
    // discard(), and its destructor has to drop the new content.
    for (const std::string& ending : endings) {
        {
            TextFileWriter out;
            if (ending == "write fails") SetWriteFailureAfter(3, "out.dxf");
            ASSERT_TRUE(out.openReplacing(PathOf("out.dxf")));
            // The interrupt arrives when the replacement is already open and before its text is
            // written, so close() must notice it and keep the new content from taking the name.
            if (ending == "interrupted") RequestInterrupt(SIGTERM);
            out.write("new content\n");
            if (ending == "discard") out.discard();
            if (ending == "write fails" || ending == "interrupted") {
                EXPECT_FALSE(out.close()) << ending;
            }
        }
        // Both are reset before the next round. Otherwise the failure armed for "write fails"
        // would still be there for "interrupted", and the interrupt would reach the binary
        // replacement after the loop.
        ClearInterrupt();
        SetWriteFailureAfter(-1);
        EXPECT_EQ(FileBytes("out.dxf"), "old\r\n") << ending;
        // A temporary file left in the folder would show up here as a second name.
        EXPECT_EQ(Entries(), std::vector<std::string>{"out.dxf"}) << ending;
    }
    {
        // The binary file gets no close() either; leaving the block is what ends it, and seven
        // written bytes must not replace the old file.
        BinaryFile binary;
        ASSERT_TRUE(binary.open(PathOf("out.dxf"), BinaryFile::Mode::Replace));
        binary.write("partial", 7);
    }
    EXPECT_EQ(FileBytes("out.dxf"), "old\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.dxf"});
}

TEST_F(FileAccessTest, AReplacementInAMissingFolderFails) {
    TextFileWriter out;
    EXPECT_FALSE(out.openReplacing(PathOf("nowhere/out.dxf")));
    // Writing after a failed open must be harmless, and close() still reports that the text was
    // lost, so a caller that checks only close() learns of it.
    out.write("lost\n");
    EXPECT_FALSE(out.close());
    // A folder at a working file's name is never removed.
    EXPECT_FALSE(out.open(PathOf("DM")));
    // The open clears away what stands at the name, as the planted entries show, but it must fail
    // on a folder and leave it there.
    EXPECT_TRUE(fs::is_directory(dir() / "DM"));
}

TEST_F(FileAccessTest, AReplacementTakesTheNameWithOrWithoutAnEarlierFile) {
    // A name without a folder part and one within a folder, each over an
    // earlier file and where none stands: relative to the current directory,
    // which a child of the test program has as dir().
    if (!test::InChildCase()) return test::RunInChild(dir(), dir());
    // PutFile and FileBytes take names within dir(), the writer resolves them against the current
    // directory. Both mean the same file only because the child runs in dir().
    for (const std::string& name : {std::string("out.dxf"), (fs::path("DXF") / "out.dxf").string()}) {
        for (const bool earlier : {true, false}) {
            // The round over an earlier file leaves its result behind, so the name is freed first;
            // without this the second round would again replace a file.
            fs::remove(dir() / name);
            if (earlier) PutFile(name, "old\r\n");
            TextFileWriter out;
            ASSERT_TRUE(out.openReplacing(name)) << name;
            // writeRaw takes bytes with their length and leaves line ends alone, so the "\r\n"
            // given here is what the file must hold.
            out.writeRaw("new\r\n", 5);
            EXPECT_TRUE(out.close()) << name << (earlier ? " over an earlier file" : "");
            EXPECT_EQ(FileBytes(name), "new\r\n") << name;
        }
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.dxf"});
    // Entries() skips DXF, so its content is counted separately: one entry, the output itself. A
    // temporary left beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "DXF"), fs::directory_iterator()), 1);
}

#ifdef _WIN32
TEST_F(FileAccessTest, AReplacedFileHandsOnItsAttributes) {
    // Wine's ReplaceFileW renames the replacement over the earlier file and
    // hands on nothing of it.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
        GTEST_SKIP() << "Wine hands on no attributes";
    }
    PutFile("out.dxf", "old\r\n");
    const std::wstring path = WidePath((dir() / "out.dxf").string());
    ASSERT_NE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
    TextFileWriter out;
    ASSERT_TRUE(out.openReplacing(PathOf("out.dxf")));
    out.writeRaw("new\r\n", 5);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(FileBytes("out.dxf"), "new\r\n");
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the hidden one too, so without this check a failed
    // query would pass the next line.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}
#endif

TEST_F(FileAccessTest, OneRunLockPerDirectory) {
    RunLock first;
    ASSERT_EQ(first.acquire(folder()), RunLock::Result::Acquired);
    EXPECT_TRUE(Exists(kRunLockFileName));
    RunLock second;
    // Both locks belong to the same process, so the lock has to hold between two objects and not
    // just between processes. POSIX record locks taken with fcntl would not give that.
    EXPECT_EQ(second.acquire(dir().string()), RunLock::Result::Busy);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_FALSE(Exists(kRunLockFileName));
    EXPECT_EQ(second.acquire(dir().string()), RunLock::Result::Acquired);
    second.release();

    // A lock file left by a killed run is locked again; a link there is refused.
    PutFile(kRunLockFileName, "");
    // The file alone does not mean a run is active: it exists here but nobody holds it, so the
    // answer is Acquired and not Busy.
    EXPECT_EQ(first.acquire(folder()), RunLock::Result::Acquired);
    // Releasing also removes the file, which frees the name for the link planted next.
    first.release();
#ifndef _WIN32
    Plant(Planted::DanglingLink, kRunLockFileName);
    EXPECT_EQ(first.acquire(folder()), RunLock::Result::Failed);
    EXPECT_FALSE(first.error().empty());
    ExpectNothingElsewhere(Planted::DanglingLink);
#endif
    // A folder that does not exist is Failed, not Busy, so a caller can tell it from a run in
    // progress.
    EXPECT_EQ(first.acquire(PathOf("missing-folder")), RunLock::Result::Failed);
}

TEST_F(FileAccessTest, SignalsOnlySetTheFlagWhileAGuardLives) {
    {
        InterruptGuard guard;
        EXPECT_FALSE(InterruptRequested());
        // Without the guard, SIGTERM's default action would end the test program here. raise()
        // returns only after the handler has run, so the flag can be checked at once.
        std::raise(SIGTERM);
        EXPECT_EQ(InterruptSignal(), SIGTERM);
        std::raise(SIGINT);
        // The latest signal wins: SIGINT takes the place of the SIGTERM recorded before it. It is
        // still recorded when the guard ends, and TearDown clears it.
        EXPECT_EQ(InterruptSignal(), SIGINT);
    }
    // The guard's end restores the dispositions it found.
#ifdef _WIN32
    const auto current = std::signal(SIGTERM, SIG_DFL);
    // std::signal can only report a disposition by setting a new one; it returns the one before,
    // which must be the default again.
    EXPECT_EQ(current, SIG_DFL);
#else
    // The word struct is needed, as a function has the same name. With a null new action,
    // sigaction only reports the current one.
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
#endif
}

}  // namespace
}  // namespace kelvorin::platform
