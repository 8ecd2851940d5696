// Kanji stroke font: annotations drawn as LINE entities.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/TextFile.h"

namespace kelvorin {

// Opens "<folder>/kstidx.bin" and "<folder>/kstrok.bin" and keeps them open;
// when either is missing the font is unavailable. Returns 0.
int OpenKanjiFont(const char* folder);
int CloseKanjiFont();
bool KanjiFontAvailable();

// Single-byte text to two-byte full-width Shift JIS; output receives two bytes
// per input byte and a terminating zero byte, never more than outputSize bytes.
int ToFullWidth(const char* text, char* output, std::size_t outputSize);

// Draws count two-byte Shift JIS characters (2 * count bytes at chars) as LINE
// entities on the layer of code. Returns 0, or -1 when the font is unavailable
// or count is below 1 or above 256.
int DrawTextStrokes(platform::TextWriter& out, int code, double x, double y, int count, const char* chars,
                    float height, float width, float spacing, float angle, int direction, int alignment);

}  // namespace kelvorin
