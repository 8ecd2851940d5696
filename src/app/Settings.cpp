/*
 * Carries the kanji code and the extension between the run's options and a small binary file, and
 * handles the stroke data and the file table around that. Loading puts the defaults into the
 * options first and builds the block from them, so the file is read over a complete block; saving
 * builds its block with the same helper.
 */
#include "app/Settings.h"

#include <cstdint>
#include <cstring>

#include "batch/ConversionRun.h"
#include "platform/BinaryFile.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

namespace {

// 10 - 2 = 8 bytes; the assertion stops the build when the options field and the file layout drift
// apart.
constexpr int kExtensionFieldSize = kSettingsBlockSize - 2;
static_assert(sizeof(ConversionOptions{}.extension) == kExtensionFieldSize);

// The persisted fields as they lie in the file: kanji code, then the whole
// extension field.
void TakeSettingsBlock(const ConversionOptions& options, unsigned char (&block)[kSettingsBlockSize]) {
    std::int16_t kanjiCode = 0;
    GetInputSettings(options, &kanjiCode, reinterpret_cast<char*>(block + 2));
    platform::PutLE16(block, static_cast<std::uint16_t>(kanjiCode));
}

}  // namespace

int LoadSettings(ConversionRun& run) {
    ReleaseDmFileTable(run.table);
    SetInputSettings(run.options, 0, "SHI");

    unsigned char block[kSettingsBlockSize] = {};
    // A 5-byte file, for example, replaces the code and three letters, while the terminator still
    // comes from "SHI".
    TakeSettingsBlock(run.options, block);

    platform::BinaryFile file;
    if (file.open(run.path(kSettingsFileName), platform::BinaryFile::Mode::Read)) {
        long long available = file.size();
        if (available > kSettingsBlockSize) available = kSettingsBlockSize;
        // When the read fails, the options are left at the defaults set above.
        if (available > 0 && file.read(block, static_cast<std::size_t>(available))) {
            char extension[kExtensionFieldSize];
            std::memcpy(extension, block + 2, kExtensionFieldSize);
            // A field from a damaged file may lack its terminator.
            extension[kExtensionFieldSize - 1] = '\0';
            SetInputSettings(run.options, static_cast<std::int16_t>(platform::GetLE16(block)), extension);
        }
        file.close();
    }

    LoadStrokeData(run.strokes, run.path("Def"));
    return 1;
}

int SaveSettings(ConversionRun& run) {
    FreeStrokeData(run.strokes);

    unsigned char block[kSettingsBlockSize] = {};
    TakeSettingsBlock(run.options, block);

    platform::BinaryFile file;
    if (file.open(run.path(kSettingsFileName), platform::BinaryFile::Mode::Replace)) {
        file.write(block, sizeof block);
        file.close();
    }

    if (run.table.held) ReleaseDmFileTable(run.table);
    return 1;
}

}  // namespace kelvorin
