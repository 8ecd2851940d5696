#include "dxf/DxfFrame.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dxf/DxfGroups.h"
#include "platform/BinaryFile.h"
#include "platform/Paths.h"

namespace kelvorin {

namespace {

// The read size of the template and piece copy; a longer line arrives in
// several reads and is still written as one line.
constexpr int kLineBufferSize = 256;

std::string PiecePath(const DxfOutputState& state, const char* pieceName) {
    return platform::MakePath(platform::InDirectory(state.directory, "DXF"), std::string(pieceName) + ".dfTmp");
}

// Copies text lines from in to out, each without its line end and followed by
// a newline. The reader has already turned CR LF into LF; one CR left directly
// before the LF (a CR CR LF line end) is dropped as well. With stopAtHash the
// copy ends before the first line that begins with "#". False when a read
// failed before the end (or the "#" line): the copy is then incomplete.
bool CopyLines(platform::TextFileReader& in, platform::TextWriter& out, bool stopAtHash) {
    char buffer[kLineBufferSize];
    int length = 0;
    bool atLineStart = true;
    // A CR at the end of a read that does not end the line: written only once
    // it is known not to stand directly before the LF.
    bool heldCr = false;
    while (in.readLine(buffer, kLineBufferSize, &length)) {
        if (atLineStart && stopAtHash && buffer[0] == '#') return true;
        std::size_t n = static_cast<std::size_t>(length);
        bool endsLine = buffer[n - 1] == '\n';
        if (endsLine) --n;
        if (heldCr) {
            if (!(endsLine && n == 0)) out.put('\r');
            heldCr = false;
        }
        if (n > 0 && buffer[n - 1] == '\r') {
            --n;
            heldCr = !endsLine;
        }
        out.write(std::string_view(buffer, n));
        if (endsLine) out.put('\n');
        atLineStart = endsLine;
    }
    if (heldCr) out.put('\r');
    if (!atLineStart) out.put('\n');
    return !in.failed();
}

DxfHeaderStatus WriteHeader(const DxfOutputState& state, platform::TextWriter& out, double minX, double minY,
                            double maxX, double maxY) {
    platform::TextFileReader templ;
    if (!templ.open(platform::MakePath(platform::InDirectory(state.directory, "Def"), "dxfhdr.txt"))) {
        return kDxfHeaderTemplateMissing;
    }
    WriteGroup(out, 0, "SECTION");
    WriteGroup(out, 2, "HEADER");
    if (state.declareCodepage) {
        // The version comes first: a reader may take the code page only from
        // a drawing whose version it knows.
        WriteGroup(out, 9, "$ACADVER");
        WriteGroup(out, 1, "AC1009");
        WriteGroup(out, 9, "$DWGCODEPAGE");
        WriteGroup(out, 3, "ANSI_932");
    }
    WriteGroup(out, 9, "$EXTMIN");
    WriteRealGroup(out, 10, minX);
    WriteRealGroup(out, 20, minY);
    WriteGroup(out, 9, "$EXTMAX");
    WriteRealGroup(out, 10, maxX);
    WriteRealGroup(out, 20, maxY);
    WriteGroup(out, 0, "ENDSEC");
    WriteGroup(out, 0, "SECTION");
    WriteGroup(out, 2, "TABLES");
    return CopyLines(templ, out, true) ? kDxfHeaderWritten : kDxfHeaderTemplateReadFailed;
}

}  // namespace

void SetOutputOptions(DxfOutputState& state, int annotationStyle, int symbolStyle, int outputScaling,
                     double scaleDenominator) {
    state.annotationStyle = annotationStyle;
    state.symbolStyle = symbolStyle;
    state.outputScaling = outputScaling;
    state.scaleDenominator = scaleDenominator;
}

void SetRelativeFrame(DxfOutputState& state, double minX, double minY) {
    state.originX = minX;
    state.originY = minY;
    state.relativeFactor = 1.0;
    // One metre on the ground becomes 1000/N drawing units: millimetres on a
    // sheet at 1:N.
    if (state.outputScaling > 0) state.relativeFactor = 1000.0 / state.scaleDenominator;
    state.symbolScale = state.relativeFactor;
}

DxfHeaderStatus WriteDxfHeader(const DxfOutputState& state, platform::TextWriter& out, const SheetExtents& extents) {
    return WriteHeader(state, out, extents.minX, extents.minY, extents.maxX, extents.maxY);
}

DxfHeaderStatus WriteDxfHeaderRelative(const DxfOutputState& state, platform::TextWriter& out,
                                       const SheetExtents& extents) {
    return WriteHeader(state, out, 0.0, 0.0, (extents.maxX - state.originX) * state.relativeFactor,
                       (extents.maxY - state.originY) * state.relativeFactor);
}

namespace {

// The copied lines of a template, each without its line end (and without one
// CR before it, as the copy drops it).
bool ReadCopiedLines(const std::string& path, std::vector<std::string>& lines) {
    platform::TextFileReader in;
    if (!in.open(path)) return false;
    char buffer[kLineBufferSize];
    int length = 0;
    std::string line;
    bool atLineStart = true;
    while (in.readLine(buffer, kLineBufferSize, &length)) {
        if (atLineStart && buffer[0] == '#') return true;
        line.append(buffer, static_cast<std::size_t>(length));
        atLineStart = line.back() == '\n';
        if (!atLineStart) continue;
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return true;
}

// The group code of a code line: an integer between blanks.
bool GroupCode(std::string_view line, int& code) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) return false;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), code);
    return error == std::errc() && end == line.data() + line.size();
}

}  // namespace

std::string CheckDxfTemplate(const std::string& path) {
    std::vector<std::string> lines;
    if (!ReadCopiedLines(path, lines)) return "it cannot be opened";
    if (lines.empty()) return "it copies nothing (it is empty or its first line begins with \"#\")";
    if (lines.size() % 2 != 0) {
        return "it copies " + std::to_string(lines.size()) +
               " lines, an odd number, so its last group code has no value";
    }
    const std::size_t groups = lines.size() / 2;
    int code = 0;
    if (!GroupCode(lines[2 * groups - 2], code) || code != 2 || lines[2 * groups - 1] != "ENTITIES") {
        return "its copied part does not end with the group 2 \"ENTITIES\" that opens the entities section";
    }
    for (std::size_t g = groups - 1; g-- > 0;) {
        if (GroupCode(lines[2 * g], code) && code == 0) {
            if (lines[2 * g + 1] == "SECTION") return {};
            break;
        }
    }
    return "the group 2 \"ENTITIES\" at its end does not follow a group 0 \"SECTION\"";
}

void WriteDxfTrailer(platform::TextWriter& out) {
    WriteGroup(out, 0, "ENDSEC");
    WriteGroup(out, 0, "EOF");
}

namespace {

constexpr std::size_t kPieceBlockSize = 1 << 20;

// True when the piece's bytes, copied as they are, are what the line copy
// writes: every line feed stands after a CR that does not itself follow a CR
// (the line copy turns LF into CR LF and CR CR LF into CR LF), and the piece
// is empty or ends with its line end (the line copy ends the last line).
// Pieces the run wrote itself always pass; a piece from elsewhere may not.
bool HasPlainLineEnds(platform::BinaryFile& piece, long long size, char* block) {
    // The two bytes before the block, as if a line had just ended.
    char before = '\n';
    char beforeThat = '\n';
    for (long long done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(std::min<long long>(size - done, kPieceBlockSize));
        if (!piece.read(block, n)) return false;
        // The first two bytes look back across the block's start; the rest
        // in one branch-free pass (DXF lines are short, so a search per line
        // feed would cost more than looking at every byte).
        for (std::size_t at = 0; at < n && at < 2; ++at) {
            const char cr = at >= 1 ? block[at - 1] : before;
            const char crBefore = at == 1 ? before : beforeThat;
            if (block[at] == '\n' && (cr != '\r' || crBefore == '\r')) return false;
        }
        unsigned char bad = 0;
        for (std::size_t at = 2; at < n; ++at) {
            bad |= static_cast<unsigned char>((block[at] == '\n') & ((block[at - 1] != '\r') | (block[at - 2] == '\r')));
        }
        if (bad != 0) return false;
        beforeThat = n >= 2 ? block[n - 2] : before;
        before = block[n - 1];
        done += static_cast<long long>(n);
    }
    return size == 0 || before == '\n';
}

enum class BlockCopy {
    Copied,    // the whole piece went out in blocks
    NotPlain,  // nothing written: the line copy must do it
    Failed,    // a read failed after the first block went out
};

// Copies a piece whose line ends are plain in large blocks; NotPlain when
// they are not, or the piece cannot be checked as a whole.
BlockCopy CopyPieceBlocks(const std::string& path, platform::TextWriter& out) {
    platform::BinaryFile piece;
    if (!piece.open(path, platform::BinaryFile::Mode::Read)) return BlockCopy::NotPlain;
    const long long size = piece.size();
    if (size < 0) return BlockCopy::NotPlain;
    std::unique_ptr<char[]> block(new (std::nothrow) char[kPieceBlockSize]);
    if (!block || !HasPlainLineEnds(piece, size, block.get()) || !piece.seek(0)) return BlockCopy::NotPlain;
    for (long long done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(std::min<long long>(size - done, kPieceBlockSize));
        // A read that fails now leaves the copy incomplete.
        if (!piece.read(block.get(), n)) return done == 0 ? BlockCopy::NotPlain : BlockCopy::Failed;
        out.writeRaw(block.get(), n);
        done += static_cast<long long>(n);
    }
    return BlockCopy::Copied;
}

}  // namespace

SheetBodyStatus AppendSheetBody(const DxfOutputState& state, platform::TextWriter& out, const char* pieceName) {
    if (pieceName == nullptr) return kSheetBodyMissing;
    const std::string path = PiecePath(state, pieceName);
    // The same bytes as the line copy below, without a line read per line.
    switch (CopyPieceBlocks(path, out)) {
        case BlockCopy::Copied:
            return kSheetBodyAppended;
        case BlockCopy::Failed:
            return kSheetBodyReadFailed;
        case BlockCopy::NotPlain:
            break;
    }
    platform::TextFileReader piece;
    if (!piece.open(path)) return kSheetBodyMissing;
    return CopyLines(piece, out, false) ? kSheetBodyAppended : kSheetBodyReadFailed;
}

void RemoveSheetBody(const DxfOutputState& state, const char* pieceName) {
    if (pieceName != nullptr) platform::RemoveFile(PiecePath(state, pieceName));
}

const char* DescribeDxfHeaderStatus(DxfHeaderStatus status) {
    switch (status) {
        case kDxfHeaderWritten:
            return "written";
        case kDxfHeaderTemplateMissing:
            return "the tables template Def/dxfhdr.txt cannot be opened";
        case kDxfHeaderTemplateReadFailed:
            return "the tables template Def/dxfhdr.txt cannot be read to the end of its copied part";
        default:
            return "unknown status";
    }
}

const char* DescribeSheetBodyStatus(SheetBodyStatus status) {
    switch (status) {
        case kSheetBodyAppended:
            return "appended";
        case kSheetBodyMissing:
            return "the sheet's piece cannot be opened";
        case kSheetBodyReadFailed:
            return "the sheet's piece cannot be read to its end";
        default:
            return "unknown status";
    }
}

}  // namespace kelvorin
