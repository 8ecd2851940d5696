// DXF entity writers: POLYLINE, POINT, TEXT and LINE.
//
// Every entity is placed on the layer "0-%4d" of its classification code.
// The absolute forms write plane coordinates unchanged; the relative forms
// first map (x, y) to ((x - originX) * relativeFactor, (y - originY) *
// relativeFactor) with the frame of DxfOutputState. The writers cannot fail:
// write errors show in out.good().
#pragma once

#include "Records.h"
#include "dxf/DxfFrame.h"
#include "platform/TextFile.h"

namespace kelvorin {

// One POLYLINE with a VERTEX per vertex (the last one too) and SEQEND.
// Linetype index 0..4 names CONTINUOUS, CENTER1, PHANTOM1, DASHED3, DASHED1;
// 9 means DASHED1 and any other value CONTINUOUS. The polyline is marked
// closed (70 "1") when its last vertex lies less than 0.01 from the first in
// x and in y, judged on the vertices as given. A count below 1 writes nothing.
// With the state's linetypes, a polyline of a code with a patterned line
// style (and linetype index 0) names that style's linetype, or BYLAYER with
// layerStyles, and carries 70 bit 128 so that the pattern runs on across
// its vertices.
void WritePolyline(const DxfOutputState& state, platform::TextWriter& out, int count, const PolylineVertex* vertices, int code, int linetypeIndex);
void WritePolylineRelative(const DxfOutputState& state, platform::TextWriter& out, int count, const PolylineVertex* vertices, int code,
                           int linetypeIndex);
// The same with a height: the POLYLINE carries the elevation as its own z
// and as the z of every VERTEX. The relative form scales the elevation by
// relativeFactor like x and y.
void WriteElevatedPolyline(const DxfOutputState& state, platform::TextWriter& out, int count,
                           const PolylineVertex* vertices, int code, int linetypeIndex, double elevation, bool relative);
// A POINT entity, or with symbolStyle 1 or more the symbol of code drawn by
// DrawSymbolStrokes from the state's stroke data, each segment a LINE entity
// on the point's layer (nothing when the library cannot draw it). The angle
// only turns a drawn symbol. The absolute form draws symbols at scale 1, the
// relative form at the frame's symbolScale. With the state's blocks (which
// go before symbolStyle) an INSERT of the block SymbolBlockName(code) at the
// point, turned by the angle (group 50); a POINT when the library draws
// neither the code's symbol nor the fallback.
void WritePoint(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle);
void WritePointRelative(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle);
// The same with z (group 30); a symbol drawn as strokes stays flat. The
// relative form scales z by relativeFactor like x and y.
void WriteElevatedPoint(const DxfOutputState& state, platform::TextWriter& out, double x, double y, double z, int code,
                        float angle, bool relative);
// A TEXT entity (height, width factor 1, angle, the text's bytes), or with
// annotationStyle 1 or more the text drawn by DrawTextStrokes, each segment
// a LINE entity: textKind 1 takes the bytes as two-byte characters, any
// other kind turns each byte into a full-width character first; vertical > 0
// writes downward. A text the stroke font refuses (more than 256 characters,
// no font) is left out. The relative form scales height (and for strokes
// width and spacing) by relativeFactor, never the angle. With the state's
// joinAnnotations (and TEXT, not strokes) the text keeps the DM's layout:
// one TEXT whose width factor gives it the DM's length, or for a vertical
// text one upright TEXT per character in the cells the stroke drawing uses.
void WriteText(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
               float spacing, int textKind, int vertical, const char* text);
void WriteTextRelative(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
                       float spacing, int textKind, int vertical, const char* text);
// The entities of the block of code's symbol: its strokes at the state's
// symbolScale, unturned, about the block's base point (0, 0), each segment a
// LINE on layer 0 in colour BYBLOCK. The fallback symbol draws codes the
// library lacks. False (nothing written) when the library draws neither.
bool WriteSymbolBlockEntities(const DxfOutputState& state, platform::TextWriter& out, int code);
// One LINE entity with linetype CONTINUOUS, coordinates as given.
void WriteLine(const DxfOutputState& state, platform::TextWriter& out, int code, double x1, double y1, double x2, double y2);

}  // namespace kelvorin
