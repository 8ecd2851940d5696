// DXF document frame: output options, relative frame, header, trailer and the
// pieces of the merged drawing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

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

// Stores the output options of the batch.
void SetOutputOptions(DxfOutputState& state, int annotationStyle, int symbolStyle, int outputScaling,
                     double scaleDenominator);
// Sets the relative frame for one sheet: origin (minX, minY); relativeFactor
// 1.0, or 1000 / scaleDenominator when outputScaling is above 0; symbolScale
// follows relativeFactor.
void SetRelativeFrame(DxfOutputState& state, double minX, double minY);

// Results of WriteDxfHeader and WriteDxfHeaderRelative.
enum class DxfHeaderStatus : std::int32_t {
    kDxfHeaderWritten = 0,              // HEADER written and the template's copied part after it
    kDxfHeaderTemplateMissing = -1,     // Def/dxfhdr.txt cannot be opened; nothing written
    kDxfHeaderTemplateReadFailed = -2,  // a read of the template failed before the end of its copied part
};
using enum DxfHeaderStatus;

// Every status above, in that order, so that each one's words are checked.
inline constexpr DxfHeaderStatus kDxfHeaderStatuses[] = {
    kDxfHeaderWritten,
    kDxfHeaderTemplateMissing,
    kDxfHeaderTemplateReadFailed,
};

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
// must hold whole groups, end with the group 2 "ENTITIES", and the nearest
// group of code 0 before that one must be "SECTION". Code lines compare as
// integers after trimming blanks, values exactly. Returns "" when the
// template passes, otherwise what is wrong in words.
std::string CheckDxfTemplate(const std::string& path);

// Ends the ENTITIES section and the file.
void WriteDxfTrailer(platform::TextWriter& out);

// Results of AppendSheetBody.
enum class SheetBodyStatus : std::int32_t {
    kSheetBodyAppended = 0,     // every line of the piece copied
    kSheetBodyMissing = -1,     // the piece cannot be opened (or no name was given); nothing written
    kSheetBodyReadFailed = -2,  // a read of the piece failed before its end; the copy is incomplete
};
using enum SheetBodyStatus;

// Every status above, in that order, so that each one's words are checked.
inline constexpr SheetBodyStatus kSheetBodyStatuses[] = {
    kSheetBodyAppended,
    kSheetBodyMissing,
    kSheetBodyReadFailed,
};

// Short English description of a piece status ("unknown status" for any
// other value).
const char* DescribeSheetBodyStatus(SheetBodyStatus status);

// Copies every line of the piece "DXF/<pieceName>.dfTmp" to out.
[[nodiscard]] SheetBodyStatus AppendSheetBody(const DxfOutputState& state, platform::TextWriter& out,
                                              const char* pieceName);
// Deletes the piece "DXF/<pieceName>.dfTmp"; a failure is not reported.
void RemoveSheetBody(const DxfOutputState& state, const char* pieceName);

}  // namespace kelvorin
