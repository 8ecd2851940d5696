// What the linetypes and blocks options add to the head of a drawing: the
// line styles' LTYPE entries and the linetypes of their codes' LAYER
// entries, and a BLOCKS section with one block per map symbol. Both go into
// the tables template's copied part as it stands.
#pragma once

#include <string>
#include <string_view>

#include "dxf/DxfFrame.h"
#include "dxf/LineStyles.h"
#include "platform/TextFile.h"

namespace kelvorin {

// The block of a code's map symbol: "SYM-" and the code ("SYM-3201").
std::string SymbolBlockName(int code);

// The line style of a code when it draws with a pattern (dashed, dotted or
// dash-dot); nullptr for a code that draws solid or double, whose lines stay
// CONTINUOUS.
const LineStyle* PatternedLineStyle(int code);

// The DXF linetype of a patterned style: a name of the family that CAD
// programs know (DASHED, DOT, DASHDOT, DIVIDE, HIDDEN, with "2" and "X2"
// for the smaller and larger sizes of a kind), so that a reader that draws
// those names with patterns of its own (LibreCAD) still draws the kind of
// line; the drawing defines each with the style's own lengths, which the
// other readers use. The style's own name for a code the family lacks.
const char* DxfLinetypeName(const LineStyle& style);

// Drawing units per millimetre of the printed map for the linetypes: the
// map scale (kDefaultMapScale when unknown) / 1000, times relativeFactor.
double LinetypeUnit(const DxfOutputState& state);

// Writes `copied`, the bytes that the plain copy of the tables template
// writes (lines ended by CR LF), with the state's additions:
// - linetypes: the LTYPE entries of the patterned line styles before the
//   LTYPE table's ENDTAB (a table is made before the LAYER table, or at the
//   start, when the template has none), the LAYER entry of each styled
//   code's layer naming its linetype (entries the template lacks are added),
//   the tables' counts (70) raised by the entries added;
// - blocks: a BLOCK for each code of blockCodes that the symbol library
//   draws, in the template's BLOCKS section or in one made before the
//   ENTITIES section.
// An entry of the template with the same name (a linetype, a block) is kept
// and none is added for it. Lines are written as they stand otherwise.
void WriteStyledTables(const DxfOutputState& state, platform::TextWriter& out, std::string_view copied);

}  // namespace kelvorin
