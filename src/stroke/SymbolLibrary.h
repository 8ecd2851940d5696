// Map-symbol stroke library and the loading of all stroke data.
#pragma once

#include "platform/TextFile.h"

namespace kelvorin {

// Opens the kanji stroke font and reads the symbol library from "Def".
int LoadStrokeData();
// Closes the font and releases the library.
int FreeStrokeData();

int LoadSymbolLibrary(const char* folder);
int FreeSymbolLibrary();
// Index of the symbol for code, or -1.
int FindSymbol(int code);
// Draws the symbol of code at (x, y) (final drawing coordinates) as LINE
// entities on the layer of code. 0, or -1 when nothing can be drawn.
int DrawSymbolStrokes(platform::TextWriter& out, int code, double x, double y, float angle);

}  // namespace kelvorin
