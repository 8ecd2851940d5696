// DXF document frame: output options, relative frame, header, trailer and the
// pieces of the merged drawing.
#pragma once

#include "Records.h"
#include "platform/TextFile.h"

namespace kelvorin {

// Output options and relative frame of the DXF layer, one for the program.
struct DxfOutputState {
    int annotationStyle = 0;
    int symbolStyle = 0;
    int outputScaling = 0;
    double scaleDenominator = 0.0;
    double originX = 0.0;
    double originY = 0.0;
    double relativeFactor = 1.0;
    double symbolScale = 1.0;
};

const DxfOutputState& GetDxfOutputState();
// Back to the state at program start (for tests).
void ResetDxfOutputState();

int SetOutputOptions(int annotationStyle, int symbolStyle, int outputScaling, double scaleDenominator);
int SetRelativeFrame(double minX, double minY);
int WriteDxfHeader(platform::TextWriter& out, const SheetExtents& extents);
int WriteDxfHeaderRelative(platform::TextWriter& out, const SheetExtents& extents);
int WriteDxfTrailer(platform::TextWriter& out);
int AppendSheetBody(platform::TextWriter& out, const char* pieceName);
int RemoveSheetBody(const char* pieceName);

}  // namespace kelvorin
