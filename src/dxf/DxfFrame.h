// DXF document frame: output options, relative frame, header, trailer and the
// pieces of the merged drawing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EnumList.h"
#include "Records.h"
#include "Warnings.h"
#include "platform/TextFile.h"

namespace kelvorin {

struct StrokeData;

// Counts the entities that the writers write, by type and layer code, for a
// run that reports them; a map lookup per entity, and nothing when no tally
// is set.
class DxfEntityTally {
public:
    // `type` is the entity's name as a string literal ("LINE").
    void add(const char* type, int code) { ++counts_[{type, code}]; }
    // The counts with the layers named as the writers name them ("0-  12").
    EntityCounts counts() const;
    void clear() { counts_.clear(); }

private:
    std::map<std::pair<std::string_view, int>, int> counts_;
};

// Output options and relative frame of the DXF layer, one per run (and a copy
// per worker of a run), with where its files are and what draws strokes.
struct DxfOutputState {
    int annotationStyle = 0;
    int symbolStyle = 0;
    int outputScaling = 0;
    double scaleDenominator = 0.0;
    double originX = 0.0;
    double originY = 0.0;
    double relativeFactor = 1.0;
    double symbolScale = 1.0;
    // When on, the HEADER section also declares the drawing version "AC1009"
    // and the code page "ANSI_932" (Shift JIS), so that readers outside Japan
    // decode two-byte text without being told.
    bool declareCodepage = false;
    // When on, POLYLINE, POINT and LINE entities take the colour of their
    // layer (62 "256") instead of colour 7, and TEXT entities name the
    // template's text style "KST32B", which LibreCAD and ezdxf draw with
    // Japanese fonts.
    bool layerStyles = false;
    // When on, contours are written with their elevation and control points
    // and spot heights with their z (DxfEntitySink of the replay).
    bool heights = false;
    // When on, the LTYPE table also holds the patterns of the line styles
    // (dxf/LineStyles.h) at the sheet's map scale, each styled code's LAYER
    // entry names its linetype, and the polylines of those codes draw with
    // it (BYLAYER with layerStyles, by name otherwise).
    bool linetypes = false;
    // When on, every map symbol is an INSERT of the block "SYM-<code>" on
    // its code's layer, turned by its angle; the head defines one block per
    // code of blockCodes from the symbol library (the fallback symbol for
    // codes the library lacks).
    bool blocks = false;
    // When on, an annotation whose text the reader split is one TEXT with
    // the whole text, its width factor set so that its length is the DM's,
    // and a vertical annotation is one upright TEXT per character, stacked
    // downward.
    bool joinAnnotations = false;
    // The scale denominator of the sheet's map (1:mapScale), from its DM
    // header; the linetypes' dash lengths are millimetres at this scale.
    // 0 or below: unknown, taken as kDefaultMapScale.
    double mapScale = 0.0;
    // With blocks: the codes of the map symbols the drawing holds, ascending
    // and each once (the sheet's, or in the merged drawing every sheet's).
    std::vector<int> blockCodes;
    // The working directory that holds Def and DXF ("" is the current one).
    std::string directory;
    // The stroke font and symbol library; none draws nothing.
    const StrokeData* strokes = nullptr;
    // Where the stroke drawing reports what it cannot draw, for the sheet
    // being written; null: nobody listens.
    WarningCollector* warnings = nullptr;
    // Counts the entities written for the sheet being written; null: none.
    DxfEntityTally* tally = nullptr;
};

// The map scale taken when a sheet's is unknown: that of the text sizes.
inline constexpr double kDefaultMapScale = 2500.0;

// Stores the output options of the batch.
void SetOutputOptions(DxfOutputState& state, int annotationStyle, int symbolStyle, int outputScaling,
                     double scaleDenominator);
// Sets the relative frame for one sheet: origin (minX, minY); relativeFactor
// 1.0, or 1000 / scaleDenominator when outputScaling is above 0; symbolScale
// follows relativeFactor.
void SetRelativeFrame(DxfOutputState& state, double minX, double minY);

// Results of WriteDxfHeader and WriteDxfHeaderRelative.
#define KELVORIN_DXF_HEADER_STATUSES(X, E)                                                              \
    X(E, kDxfHeaderWritten, 0)             /* HEADER written and the template's copied part after it */ \
    X(E, kDxfHeaderTemplateMissing, -1)    /* Def/dxfhdr.txt cannot be opened; nothing written */       \
    X(E, kDxfHeaderTemplateReadFailed, -2) /* a read of the template failed before the end of its copied part */
enum class DxfHeaderStatus : std::int32_t { KELVORIN_DXF_HEADER_STATUSES(KELVORIN_ENUMERATOR, DxfHeaderStatus) };

// Every value of the list above, in its order.
inline constexpr DxfHeaderStatus kDxfHeaderStatuses[] = {
    KELVORIN_DXF_HEADER_STATUSES(KELVORIN_ENUM_VALUE, DxfHeaderStatus)};

// Short English description of a header status ("unknown status" for any
// other value).
const char* DescribeDxfHeaderStatus(DxfHeaderStatus status);

// Writes the HEADER section with the extents, opens the TABLES section and
// copies "Def/dxfhdr.txt" of the state's directory up to its first line that begins with "#". The
// template must hold the table entries, the end of TABLES, any further
// section, and the head of the ENTITIES section. kDxfHeaderTemplateMissing
// has written nothing; after kDxfHeaderTemplateReadFailed the head is
// incomplete.
[[nodiscard]] DxfHeaderStatus WriteDxfHeader(const DxfOutputState& state, platform::TextWriter& out,
                                             const SheetExtents& extents);
// The same with the extents in the relative frame: $EXTMIN is (0, 0),
// $EXTMAX the transformed maximum corner.
[[nodiscard]] DxfHeaderStatus WriteDxfHeaderRelative(const DxfOutputState& state, platform::TextWriter& out,
                                                     const SheetExtents& extents);
// Checks that the tables template at `path` makes a DXF that readers open.
// Its copied part (the lines before the first line that begins with "#",
// line ends removed) is read as groups of a code line and a value line; it
// must hold whole groups and end with the groups 0 "SECTION", 2 "ENTITIES".
// Before them: the tables of the TABLES section that the frame opens, each
// from 0 "TABLE" with a known table name to 0 "ENDTAB", every entry with a
// name; the end of TABLES, 0 "ENDSEC"; and at most one BLOCKS section.
// Code lines hold a number that is not negative (blanks and a "+" allowed),
// values compare exactly. The values of other groups are not checked.
// Returns "" when the template passes, otherwise what is wrong in words.
std::string CheckDxfTemplate(const std::string& path);

// Ends the ENTITIES section and the file.
void WriteDxfTrailer(platform::TextWriter& out);

// Results of AppendSheetBody.
#define KELVORIN_SHEET_BODY_STATUSES(X, E)                                                                  \
    X(E, kSheetBodyAppended, 0)    /* every line of the piece copied */                                     \
    X(E, kSheetBodyMissing, -1)    /* the piece cannot be opened (or no name was given); nothing written */ \
    X(E, kSheetBodyReadFailed, -2) /* a read of the piece failed before its end; the copy is incomplete */
enum class SheetBodyStatus : std::int32_t { KELVORIN_SHEET_BODY_STATUSES(KELVORIN_ENUMERATOR, SheetBodyStatus) };

// Every value of the list above, in its order.
inline constexpr SheetBodyStatus kSheetBodyStatuses[] = {
    KELVORIN_SHEET_BODY_STATUSES(KELVORIN_ENUM_VALUE, SheetBodyStatus)};

// Short English description of a piece status ("unknown status" for any
// other value).
const char* DescribeSheetBodyStatus(SheetBodyStatus status);

// Copies every line of the piece "DXF/<pieceName>.dfTmp" to out.
[[nodiscard]] SheetBodyStatus AppendSheetBody(const DxfOutputState& state, platform::TextWriter& out,
                                              const char* pieceName);
// Deletes the piece "DXF/<pieceName>.dfTmp"; a failure is not reported.
void RemoveSheetBody(const DxfOutputState& state, const char* pieceName);

}  // namespace kelvorin
