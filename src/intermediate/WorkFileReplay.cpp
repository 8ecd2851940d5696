#include "intermediate/WorkFileReplay.h"

#include <memory>
#include <new>
#include <set>
#include <vector>

#include "dxf/DxfFrame.h"
#include "intermediate/ElementInfo.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "intermediate/WorkFiles.h"
#include "platform/BinaryFile.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"

namespace kelvorin {

namespace {

// The conversion modes: one file per sheet, the merged drawing's piece, one
// file per sheet relative to its lower-left corner.
constexpr std::int32_t kSheetMode = 1;
constexpr std::int32_t kPieceMode = 2;
constexpr std::int32_t kRelativeMode = 3;
// Line-type index of every replayed polyline (CONTINUOUS).
constexpr int kReplayLinetype = 0;
// The largest map scale denominator the linetypes take from a sheet.
constexpr std::int32_t kLargestMapScale = 10000000;

bool Relative(std::int32_t mode) { return mode == kRelativeMode; }

// Reads `count` records of `Size` bytes from the front of a work file and
// hands each to `use`. False when the file cannot be opened or ends (or
// fails) before the last record: the records written by the parsing phase
// did not all come back.
template <std::size_t Size, typename Use>
bool ForEachRecord(const std::string& path, std::int32_t count, Use use) {
    WorkFileReader file;
    if (!file.open(path)) return false;
    unsigned char bytes[Size];
    for (std::int32_t i = 0; i < count; ++i) {
        // The output fails once the run is interrupted: nothing is left to do.
        if (platform::InterruptRequested()) return false;
        if (!file.read(bytes, Size)) return false;
        use(bytes);
    }
    return true;
}

// The element work file's records of one kind of entry, when the run asks
// for them; next() is null otherwise.
class ElementRecords {
public:
    ElementRecords(const SectionParserContext& parser, InfoEntry kind) {
        if (parser.elementInfo) reader_.open(WorkFilePath(parser.workFolder, kElementWorkFileName), kind);
    }
    const ElementInfo* next(std::int32_t code, std::int32_t number) { return reader_.next(code, number); }

private:
    ElementInfoReader reader_;
};

}  // namespace

std::string SheetOutputPath(const std::string& directory, std::int32_t mode, const char* baseName) {
    if (baseName == nullptr) return {};
    const std::string base(baseName);
    const std::string folder = platform::InDirectory(directory, "DXF");
    switch (mode) {
        case kSheetMode:
        case kRelativeMode:
            return platform::MakePath(folder, base + ".DXF");
        case kPieceMode:
            return platform::MakePath(folder, base + ".dfTmp");
        default:
            return {};
    }
}

IntermediateStatus ReplayLines(const SectionParserContext& parser, EntitySink& sink) {
    const ParseCounts& counts = parser.counts;
    const std::int32_t capacity = counts.largestPointCount;
    std::unique_ptr<PolylineVertex[]> vertices(new (std::nothrow) PolylineVertex[capacity > 0 ? capacity : 1]);
    if (!vertices) return IntermediateStatus::kIntermediateNoVertexBuffer;

    WorkFileReader file;
    if (!file.open(WorkFilePath(parser.workFolder, kLineWorkFileName))) return IntermediateStatus::kIntermediateWorkFileReadFailed;
    ElementRecords elements(parser, InfoEntry::kLine);
    unsigned char headBytes[kLineHeadSize];
    LineHead head{};
    for (std::int32_t line = 0; line < counts.lineCount; ++line) {
        if (platform::InterruptRequested()) return IntermediateStatus::kIntermediateOutputFailed;
        if (!file.read(headBytes, sizeof headBytes)) return IntermediateStatus::kIntermediateWorkFileReadFailed;
        DecodeLineHead(headBytes, head);
        const int n = head.pointCount;
        // The parser wrote these records just before; a count outside the
        // buffer means the file was damaged meanwhile.
        if (n < 0 || n > capacity) return IntermediateStatus::kIntermediateWorkFileReadFailed;
        // The vertices come in one read into the buffer and are decoded in
        // place (PolylineVertex has the record's size).
        auto* const bytes = reinterpret_cast<unsigned char*>(vertices.get());
        if (!file.read(bytes, static_cast<std::size_t>(n) * kVertexRecordSize)) return IntermediateStatus::kIntermediateWorkFileReadFailed;
        for (int i = 0; i < n; ++i) DecodeVertex(bytes + static_cast<std::size_t>(i) * kVertexRecordSize, vertices[i]);
        sink.polyline({n, vertices.get(), head.code, kReplayLinetype, head.number, elements.next(head.code, head.number)});
    }
    return IntermediateStatus::kIntermediateConverted;
}

IntermediateStatus ReplayTextFigures(const SectionParserContext& parser, EntitySink& sink) {
    const float factor = static_cast<float>(parser.summary.textScale * 0.0001);
    ElementRecords elements(parser, InfoEntry::kText);
    const bool whole = sink.wholeAnnotations();
    const ElementInfo* split = nullptr;  // the annotation whose second entry comes next
    const bool complete = ForEachRecord<kTextFigureRecordSize>(
        WorkFilePath(parser.workFolder, kTextFigureWorkFileName), parser.counts.textFigureCount,
        [&](const unsigned char* bytes) {
            TextFigureRecord t{};
            DecodeTextFigureRecord(bytes, t);
            const ElementInfo* element = split;
            const int piece = split != nullptr ? 1 : 0;
            if (split != nullptr) {
                split = nullptr;
                if (whole) return;
            } else {
                element = elements.next(t.code, t.number);
                if (element != nullptr && element->pieces == 2) split = element;
            }
            TextEntity text;
            text.x = t.x;
            text.y = t.y;
            text.code = t.code;
            text.angle = static_cast<float>(t.angle);
            text.height = static_cast<float>(t.height) * factor;
            text.width = static_cast<float>(t.width) * factor;
            text.spacing = static_cast<float>(t.spacing) * factor;
            text.textKind = t.textKind;
            text.vertical = t.vertical;
            text.text = t.text;
            text.number = t.number;
            text.exactAngle = element != nullptr ? element->angle : t.angle;
            text.piece = piece;
            text.element = element;
            if (whole && element != nullptr) text.text = element->text.c_str();
            sink.text(text);
        });
    return complete ? IntermediateStatus::kIntermediateConverted : IntermediateStatus::kIntermediateWorkFileReadFailed;
}

IntermediateStatus ReplayPoints(const SectionParserContext& parser, EntitySink& sink) {
    ElementRecords elements(parser, InfoEntry::kPoint);
    const bool complete = ForEachRecord<kPointRecordSize>(
        WorkFilePath(parser.workFolder, kPointWorkFileName), parser.counts.pointCount, [&](const unsigned char* bytes) {
        PointRecord p{};
        DecodePointRecord(bytes, p);
        const ElementInfo* element = elements.next(p.code, p.number);
        const double exact = element != nullptr && element->hasAngle ? element->angle : p.angle;
        sink.point({p.x, p.y, p.code, static_cast<float>(p.angle), p.number, exact, element});
    });
    return complete ? IntermediateStatus::kIntermediateConverted : IntermediateStatus::kIntermediateWorkFileReadFailed;
}

IntermediateStatus ReplayWorkFiles(const SectionParserContext& parser, EntitySink& sink) {
    const ParseCounts& counts = parser.counts;
    if (parser.elementInfo) {
        ElementInfoReader head;
        SheetInfo sheet;
        if (head.open(WorkFilePath(parser.workFolder, kElementWorkFileName), InfoEntry::kLine, &sheet)) sink.sheet(sheet);
    }
    // A work file that does not come back whole would give an output with
    // features missing; it is reported like any other failed step.
    if (counts.lineCount > 0) {
        const IntermediateStatus replayed = ReplayLines(parser, sink);
        if (replayed != IntermediateStatus::kIntermediateConverted) return replayed;
    }
    if (counts.textFigureCount > 0) {
        const IntermediateStatus replayed = ReplayTextFigures(parser, sink);
        if (replayed != IntermediateStatus::kIntermediateConverted) return replayed;
    }
    if (counts.pointCount > 0) {
        const IntermediateStatus replayed = ReplayPoints(parser, sink);
        if (replayed != IntermediateStatus::kIntermediateConverted) return replayed;
    }
    return IntermediateStatus::kIntermediateConverted;
}

bool CollectPointCodes(const SectionParserContext& parser, std::vector<int>& codes) {
    std::set<int> found;
    const bool complete = parser.counts.pointCount <= 0 ||
                          ForEachRecord<kPointRecordSize>(WorkFilePath(parser.workFolder, kPointWorkFileName),
                                                          parser.counts.pointCount, [&](const unsigned char* bytes) {
                                                              PointRecord p{};
                                                              DecodePointRecord(bytes, p);
                                                              found.insert(p.code);
                                                          });
    codes.assign(found.begin(), found.end());
    return complete;
}

IntermediateStatus WriteSheetOutput(SectionParserContext& parser, DxfOutputState& dxf, std::int32_t mode, const char* baseName) {
    const std::string path = SheetOutputPath(dxf.directory, mode, baseName);
    const SheetExtents& extents = parser.extents;
    if (Relative(mode)) SetRelativeFrame(dxf, extents.minX, extents.minY);
    // The linetypes take the sheet's map scale (unknown without the element
    // information, or when the DM gives none that makes sense).
    if (dxf.linetypes) {
        ElementInfoReader info;
        SheetInfo sheet;
        const bool known = parser.elementInfo &&
                           info.open(WorkFilePath(parser.workFolder, kElementWorkFileName), InfoEntry::kLine, &sheet);
        dxf.mapScale = known && sheet.scale >= 1 && sheet.scale <= kLargestMapScale ? sheet.scale : 0.0;
    }
    // The head defines the blocks of the symbols the sheet places (the
    // merged drawing's head, those of all its sheets).
    if (dxf.blocks && !CollectPointCodes(parser, dxf.blockCodes)) {
        RemoveWorkFiles(parser.workFolder);
        return IntermediateStatus::kIntermediateWorkFileReadFailed;
    }

    // A sheet's drawing replaces the earlier one only when it is complete; the
    // piece of mode 2 is a working file of the run.
    platform::TextFileWriter out;
    const bool opened = !path.empty() && (mode == kPieceMode ? out.open(path) : out.openReplacing(path));
    if (!opened) {
        RemoveWorkFiles(parser.workFolder);
        return IntermediateStatus::kIntermediateOutputFailed;
    }
    // A failed step leaves no file under the output's name: a drawing's
    // temporary file and an unfinished piece are removed.
    auto fail = [&out, &parser](IntermediateStatus status) {
        out.discard();
        RemoveWorkFiles(parser.workFolder);
        return status;
    };

    if (mode == kSheetMode && WriteDxfHeader(dxf, out, extents) != DxfHeaderStatus::kDxfHeaderWritten) {
        return fail(IntermediateStatus::kIntermediateHeaderFailed);
    }
    if (Relative(mode) && WriteDxfHeaderRelative(dxf, out, extents) != DxfHeaderStatus::kDxfHeaderWritten) {
        return fail(IntermediateStatus::kIntermediateHeaderFailed);
    }

    DxfEntitySink sink(dxf, out, Relative(mode));
    const IntermediateStatus replayed = ReplayWorkFiles(parser, sink);
    if (replayed != IntermediateStatus::kIntermediateConverted) return fail(replayed);
    if (mode != kPieceMode) WriteDxfTrailer(out);

    if (!out.good()) return fail(IntermediateStatus::kIntermediateOutputFailed);
    if (!out.close()) {
        if (mode == kPieceMode) platform::RemoveFile(path);
        RemoveWorkFiles(parser.workFolder);
        return IntermediateStatus::kIntermediateOutputFailed;
    }
    RemoveWorkFiles(parser.workFolder);
    return IntermediateStatus::kIntermediateConverted;
}

}  // namespace kelvorin
