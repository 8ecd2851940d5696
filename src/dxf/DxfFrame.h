// DXF document frame: output options, relative frame, header, trailer and the
// pieces of the merged drawing.
#pragma once

#include <string>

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

// Stores the output options of the batch. Returns 0.
int SetOutputOptions(int annotationStyle, int symbolStyle, int outputScaling, double scaleDenominator);
// Sets the relative frame for one sheet: origin (minX, minY); relativeFactor
// 1.0, or 1000 / scaleDenominator when outputScaling is above 0; symbolScale
// follows relativeFactor. Returns 0.
int SetRelativeFrame(double minX, double minY);

// When on, the HEADER section also declares the drawing version "AC1009" and
// the code page "ANSI_932" (Shift JIS), so that readers outside Japan decode
// two-byte text without being told. Off at program start. Returns 0.
int SetDeclareCodepage(bool declare);
bool DeclaresCodepage();

// When on, POLYLINE, POINT and LINE entities take the colour of their layer
// (62 "256") instead of colour 7, and TEXT entities name the template's text
// style "KST32B", which LibreCAD and ezdxf draw with Japanese fonts. Off at
// program start. Returns 0.
int SetLayerStyles(bool on);
bool UsesLayerStyles();

// Writes the HEADER section with the extents, opens the TABLES section and
// copies "Def/dxfhdr.txt" up to its first line that begins with "#". The
// template must hold the table entries, the end of TABLES, any further
// section, and the head of the ENTITIES section. Returns 0, or -1 when the
// template cannot be opened; nothing has then been written.
int WriteDxfHeader(platform::TextWriter& out, const SheetExtents& extents);
// The same with the extents in the relative frame: $EXTMIN is (0, 0),
// $EXTMAX the transformed maximum corner.
int WriteDxfHeaderRelative(platform::TextWriter& out, const SheetExtents& extents);
// Checks that the tables template at `path` makes a DXF that readers open.
// Its copied part (the lines before the first line that begins with "#",
// line ends removed) is read as groups of a code line and a value line; it
// must hold whole groups, end with the group 2 "ENTITIES", and the nearest
// group of code 0 before that one must be "SECTION". Code lines compare as
// integers after trimming blanks, values exactly. Returns "" when the
// template passes, otherwise what is wrong in words.
std::string CheckDxfTemplate(const std::string& path);

// Ends the ENTITIES section and the file. Returns 0.
int WriteDxfTrailer(platform::TextWriter& out);
// Copies every line of the piece "DXF/<pieceName>.dfTmp" to out. Returns 0,
// or -1 when the piece cannot be opened (nothing written).
int AppendSheetBody(platform::TextWriter& out, const char* pieceName);
// Deletes the piece "DXF/<pieceName>.dfTmp"; a failure is not reported.
// Returns 0.
int RemoveSheetBody(const char* pieceName);

}  // namespace kelvorin
