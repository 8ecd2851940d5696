#include "intermediate/WorkFileReplay.h"

#include <memory>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "dxf/DxfFrame.h"
#include "intermediate/ElementInfo.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "intermediate/WorkFileMemory.h"
#include "intermediate/WorkFiles.h"
#include "platform/BinaryFile.h"
#include "platform/Interrupt.h"
#include "platform/PageCache.h"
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

// The records of a stream: those the parser held in memory, then those of
// its work file.
const WorkMemoryStream* Memory(const SectionParserContext& parser, const WorkMemoryStream& (WorkFileMemory::*stream)() const) {
    return parser.workMemory != nullptr ? &(std::as_const(*parser.workMemory).*stream)() : nullptr;
}

// Reads `count` records of a work file with `read` and hands each to `use`.
// False when the file cannot be opened or ends (or fails) before the last
// record: the records written by the parsing phase did not all come back.
template <typename Record, typename Use>
bool ForEachRecord(const std::string& path, const WorkMemoryStream* memory, std::int32_t count,
                   bool (WorkRecordReader::*read)(Record&), Use use) {
    WorkRecordReader file;
    if (!file.open(path, memory)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        // The output fails once the run is interrupted: nothing is left to do.
        if (platform::InterruptRequested()) return false;
        Record record{};
        if (!(file.*read)(record)) return false;
        use(record);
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

    WorkRecordReader file;
    if (!file.open(WorkFilePath(parser.workFolder, kLineWorkFileName), Memory(parser, &WorkFileMemory::lines))) {
        return IntermediateStatus::kIntermediateWorkFileReadFailed;
    }
    ElementRecords elements(parser, InfoEntry::kLine);
    LineHead head{};
    for (std::int32_t line = 0; line < counts.lineCount; ++line) {
        if (platform::InterruptRequested()) return IntermediateStatus::kIntermediateOutputFailed;
        if (!file.readLineHead(head)) return IntermediateStatus::kIntermediateWorkFileReadFailed;
        const int n = head.pointCount;
        // The parser wrote these records just before; a count outside the
        // buffer means the file was damaged meanwhile.
        if (n < 0 || n > capacity) return IntermediateStatus::kIntermediateWorkFileReadFailed;
        if (!file.readVertices(vertices.get(), n)) return IntermediateStatus::kIntermediateWorkFileReadFailed;
        sink.polyline({n, vertices.get(), head.code, kReplayLinetype, head.number, elements.next(head.code, head.number)});
    }
    return IntermediateStatus::kIntermediateConverted;
}

IntermediateStatus ReplayTextFigures(const SectionParserContext& parser, EntitySink& sink) {
    const float factor = static_cast<float>(parser.summary.textScale * 0.0001);
    ElementRecords elements(parser, InfoEntry::kText);
    const bool whole = sink.wholeAnnotations();
    const ElementInfo* split = nullptr;  // the annotation whose second entry comes next
    const bool complete = ForEachRecord(
        WorkFilePath(parser.workFolder, kTextFigureWorkFileName), Memory(parser, &WorkFileMemory::textFigures),
        parser.counts.textFigureCount, &WorkRecordReader::readTextFigure, [&](const TextFigureRecord& t) {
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
    const bool complete = ForEachRecord(
        WorkFilePath(parser.workFolder, kPointWorkFileName), Memory(parser, &WorkFileMemory::points),
        parser.counts.pointCount, &WorkRecordReader::readPoint, [&](const PointRecord& p) {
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
                          ForEachRecord(WorkFilePath(parser.workFolder, kPointWorkFileName),
                                        Memory(parser, &WorkFileMemory::points), parser.counts.pointCount,
                                        &WorkRecordReader::readPoint, [&](const PointRecord& p) { found.insert(p.code); });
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
    // The earlier drawing's cached pages are let go of while the new one is
    // written, so that the rename over it does not stop to free them (why:
    // docs/benchmarks.md, "Fifth round"); its bytes stay as they are. The
    // thread starts after the output is open and ends before it is closed.
    std::optional<platform::CachedPagesRelease> release;
    if (mode != kPieceMode) release.emplace(path);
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
    if (release) release->wait();
    if (!out.close()) {
        if (mode == kPieceMode) platform::RemoveFile(path);
        RemoveWorkFiles(parser.workFolder);
        return IntermediateStatus::kIntermediateOutputFailed;
    }
    RemoveWorkFiles(parser.workFolder);
    return IntermediateStatus::kIntermediateConverted;
}

}  // namespace kelvorin
