// Binary files beyond the offsets that 32 bits can hold: the positions of a
// large file are its true ones on every system (long has 32 bits on Windows).
#include "platform/BinaryFile.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ScratchDir.h"

namespace kelvorin::platform {
namespace {

class BinaryFileTest : public test::ScratchDirTest {};

// The file is sparse: only its last bytes take room on the disk.
TEST_F(BinaryFileTest, SeeksAndSizesBeyondFourGibibytes) {
    constexpr long long kOffset = (1LL << 32) + 3;  // 3 when cut to 32 bits
    const std::string marker = "kelvorin";
    {
        BinaryFile file;
        ASSERT_TRUE(file.open(PathOf("large.bin"), BinaryFile::Mode::Write));
        ASSERT_TRUE(file.seek(kOffset));
        ASSERT_TRUE(file.write(marker.data(), marker.size()));
        ASSERT_TRUE(file.close());
    }
    BinaryFile file;
    ASSERT_TRUE(file.open(PathOf("large.bin"), BinaryFile::Mode::Read));
    EXPECT_EQ(file.size(), kOffset + 8);
    std::string bytes(8, 'x');
    ASSERT_TRUE(file.seek(3));
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, std::string(8, '\0'));
    ASSERT_TRUE(file.seek(kOffset));
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, marker);
    EXPECT_FALSE(file.read(bytes.data(), 1));
}

}  // namespace
}  // namespace kelvorin::platform
