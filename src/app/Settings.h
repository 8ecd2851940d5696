// The settings that outlive a run (kanji code and DM file extension), kept
// in curInf.bin in the run's working directory, and the loading and release
// of the stroke data around them.
#pragma once

namespace kelvorin {

struct ConversionRun;

inline constexpr const char* kSettingsFileName = "curInf.bin";
// Little-endian 16-bit kanji code, then the 8-byte extension field.
inline constexpr int kSettingsBlockSize = 10;

// Empties the DM file table, sets the kanji code 0 and the extension "SHI",
// then reads curInf.bin over them (a shorter file replaces only the bytes it
// holds; of a longer one only the first 10 bytes count; a missing file keeps
// the defaults), and loads the stroke data from Def. An extension field
// without a terminator is cut to its first 7 bytes. Returns 1.
int LoadSettings(ConversionRun& run);

// Releases the stroke data, writes the 10-byte block to curInf.bin
// (replacing the old file; when it cannot be written the settings are lost
// and nothing else happens), and releases the DM file table. Returns 1.
int SaveSettings(ConversionRun& run);

}  // namespace kelvorin
