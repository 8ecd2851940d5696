// Recording doubles of the stroke operations the DXF writers call, so that
// the writers' tests see exactly what the stroke branches pass on.
#pragma once

#include <string>
#include <vector>

namespace kelvorin::test {

struct TextStrokeCall {
    int code;
    double x;
    double y;
    int count;
    std::string chars;  // the 2 * count bytes handed over
    float height;
    float width;
    float spacing;
    float angle;
    int direction;
    int alignment;
};

struct SymbolStrokeCall {
    int code;
    double x;
    double y;
    float angle;
};

struct StrokeDoubles {
    // What the doubles answer: with a font or library they record the call
    // and return 0 without writing; without one they return -1.
    bool fontAvailable = true;
    bool libraryAvailable = true;
    std::vector<std::string> fullWidthInputs;
    std::vector<TextStrokeCall> textCalls;
    std::vector<SymbolStrokeCall> symbolCalls;
};

StrokeDoubles& Strokes();
void ResetStrokeDoubles();

}  // namespace kelvorin::test
