#include "dxf/DxfFrame.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dxf/DxfGroups.h"
#include "dxf/DxfTables.h"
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
        return DxfHeaderStatus::kDxfHeaderTemplateMissing;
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
    if (!state.linetypes && !state.blocks) {
        return CopyLines(templ, out, true) ? DxfHeaderStatus::kDxfHeaderWritten
                                           : DxfHeaderStatus::kDxfHeaderTemplateReadFailed;
    }
    // The additions go into the lines that the plain copy writes.
    platform::StringTextWriter copied;
    const bool whole = CopyLines(templ, copied, true);
    WriteStyledTables(state, out, copied.str());
    return whole ? DxfHeaderStatus::kDxfHeaderWritten : DxfHeaderStatus::kDxfHeaderTemplateReadFailed;
}

}  // namespace

EntityCounts DxfEntityTally::counts() const {
    EntityCounts counts;
    for (const auto& [key, n] : counts_) {
        counts.byType[std::string(key.first)] += n;
        counts.byLayer[std::string(LayerName(key.second).view())] += n;
    }
    return counts;
}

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

struct TemplateGroup {
    int code = 0;
    std::string_view value;
    std::size_t line = 0;  // of its code line, from 1
};

std::string GroupWords(const TemplateGroup& g) {
    return "the group " + std::to_string(g.code) + " \"" + std::string(g.value) + "\" at line " +
           std::to_string(g.line);
}

// The tables a DXF reader knows; a table of any other name is refused by
// readers that build their tables by name.
bool KnownTable(std::string_view name) {
    for (std::string_view known :
         {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"}) {
        if (name == known) return true;
    }
    return false;
}

// What follows the frame's own "0 SECTION / 2 TABLES": the table entries and
// the end of TABLES, at most one BLOCKS section, and the head of ENTITIES as
// the very last groups. Each group 0 is one of the structure's or starts a
// table entry; each table has a known name and ends with ENDTAB before the
// next table or the end of TABLES; each entry has a name (group 2). Only
// BLOCKS may stand between TABLES and ENTITIES, and groups between a section
// and the next are not taken. "" when the groups follow this, else what does
// not.
std::string CheckTemplateStructure(const std::vector<TemplateGroup>& groups) {
    enum class At { Tables, TableHead, Entry, BetweenSections, SectionName, Blocks };
    At at = At::Tables;
    bool tableNamed = false;
    bool entryNamed = false;
    bool blocksSeen = false;
    const TemplateGroup* table = nullptr;
    const TemplateGroup* entry = nullptr;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const TemplateGroup& g = groups[i];
        const bool zero = g.code == 0;
        switch (at) {
        case At::Tables:
            if (!zero) continue;  // groups of the section head or of an ENDTAB
            if (g.value == "TABLE") {
                at = At::TableHead;
                table = &g;
                tableNamed = false;
            } else if (g.value == "ENDSEC") {
                at = At::BetweenSections;
            } else if (g.value == "SECTION" || g.value == "EOF") {
                return GroupWords(g) + " comes before the TABLES section is ended by the group 0 \"ENDSEC\"";
            } else {
                return GroupWords(g) + " stands in the TABLES section outside a table";
            }
            continue;
        case At::TableHead:
        case At::Entry:
            if (!zero) {
                if (g.code == 2 && at == At::TableHead && !tableNamed) {
                    if (!KnownTable(g.value)) return GroupWords(g) + " names no table a DXF reader knows";
                    tableNamed = true;
                } else if (g.code == 2 && at == At::Entry) {
                    entryNamed = true;
                }
                continue;
            }
            if (at == At::TableHead && !tableNamed) {
                return "the table at line " + std::to_string(table->line) + " has no name (group 2) before " +
                       GroupWords(g);
            }
            if (at == At::Entry && !entryNamed) {
                return "the table entry at line " + std::to_string(entry->line) + " has no name (group 2)";
            }
            if (g.value == "ENDTAB") {
                at = At::Tables;
            } else if (g.value == "TABLE" || g.value == "ENDSEC" || g.value == "SECTION" || g.value == "EOF" ||
                       g.value == "ENDBLK" || g.value == "BLOCK") {
                return "the table at line " + std::to_string(table->line) + " is not ended by the group 0 \"ENDTAB\" before " +
                       GroupWords(g);
            } else {
                at = At::Entry;
                entry = &g;
                entryNamed = false;
            }
            continue;
        case At::BetweenSections:
            if (!zero || g.value != "SECTION") {
                return GroupWords(g) + " follows the end of a section: only the group 0 \"SECTION\" may";
            }
            at = At::SectionName;
            continue;
        case At::SectionName:
            if (g.code != 2) return GroupWords(g) + " stands where the section's name (group 2) belongs";
            if (g.value == "ENTITIES") {
                if (i + 1 == groups.size()) return {};
                return "the ENTITIES section at line " + std::to_string(g.line) +
                       " is not the last thing copied: the entities would go to a later section";
            }
            if (g.value != "BLOCKS" || blocksSeen) {
                return "the section " + std::string(g.value) + " at line " + std::to_string(g.line) +
                       " stands between TABLES and ENTITIES, where readers take only one BLOCKS section";
            }
            blocksSeen = true;
            at = At::Blocks;
            continue;
        case At::Blocks:
            if (zero && g.value == "ENDSEC") {
                at = At::BetweenSections;
            } else if (zero && (g.value == "SECTION" || g.value == "EOF")) {
                return GroupWords(g) + " comes before the BLOCKS section is ended by the group 0 \"ENDSEC\"";
            }
            continue;
        }
    }
    // The copied part ends with "2 ENTITIES" after "0 SECTION" (checked before),
    // so only a section opened inside another ends here.
    return "the TABLES section is not ended by the group 0 \"ENDSEC\" before the ENTITIES section";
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
    std::vector<TemplateGroup> groups(lines.size() / 2);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!ReadGroupCode(lines[2 * g], groups[g].code)) {
            return "line " + std::to_string(2 * g + 1) + " (\"" + lines[2 * g] +
                   "\") is no group code: a code line holds a number that is not negative";
        }
        groups[g].value = lines[2 * g + 1];
        groups[g].line = 2 * g + 1;
    }
    const TemplateGroup& last = groups.back();
    if (last.code != 2 || last.value != "ENTITIES") {
        return "its copied part does not end with the group 2 \"ENTITIES\" that opens the entities section";
    }
    if (groups.size() < 2 || groups[groups.size() - 2].code != 0 || groups[groups.size() - 2].value != "SECTION") {
        return "the group 2 \"ENTITIES\" at its end does not follow a group 0 \"SECTION\"";
    }
    return CheckTemplateStructure(groups);
}

void WriteDxfTrailer(platform::TextWriter& out) {
    WriteGroup(out, 0, "ENDSEC");
    WriteGroup(out, 0, "EOF");
}

namespace {

// The block size of the piece copy: each block is read straight into the
// output's buffer, which takes at most this much at once.
constexpr std::size_t kPieceBlockSize = 1 << 16;

// The end of the longest run of lines at the start of block[0, n) that the
// line copy writes exactly as they stand: lines whose line feed follows a CR
// that does not itself follow a CR (the line copy turns LF into CR LF and CR
// CR LF into CR LF). The block begins at a line start. *plain is false when
// the run ends before a line end that the line copy changes; the bytes after
// the run's end then belong to the line copy.
std::size_t PlainLinesEnd(const char* block, std::size_t n, bool* plain) {
    // Every byte in one branch-free pass (DXF lines are a few bytes long, so
    // a search per line feed would cost more); a line start stands after LF.
    unsigned char bad = 0;
    if (n >= 1) bad |= static_cast<unsigned char>(block[0] == '\n');
    if (n >= 2) bad |= static_cast<unsigned char>((block[1] == '\n') & (block[0] != '\r'));
    for (std::size_t at = 2; at < n; ++at) {
        bad |= static_cast<unsigned char>((block[at] == '\n') & ((block[at - 1] != '\r') | (block[at - 2] == '\r')));
    }
    std::size_t end = n;
    if (bad != 0) {
        // Rare (a piece from elsewhere): the first line end that changes.
        for (std::size_t at = 0; at < n; ++at) {
            if (block[at] == '\n' && (at < 1 || block[at - 1] != '\r' || (at >= 2 && block[at - 2] == '\r'))) {
                end = at;
                break;
            }
        }
    }
    *plain = bad == 0;
    while (end > 0 && block[end - 1] != '\n') --end;
    return end;
}

// Continues the line copy of a piece after its first `offset` bytes, which
// end a line and hold only plain lines (each LF after a CR that does not
// follow a CR), as copied by CopyPieceBlocks: those lines reach the reader
// as their bytes less one CR each.
SheetBodyStatus CopyLinesAfter(const std::string& path, long long offset, platform::TextWriter& out) {
    platform::TextFileReader in;
    if (!in.open(path)) return SheetBodyStatus::kSheetBodyMissing;
    char buffer[kLineBufferSize];
    int length = 0;
    for (long long skipped = 0; skipped < offset;) {
        if (!in.readLine(buffer, kLineBufferSize, &length)) return SheetBodyStatus::kSheetBodyReadFailed;
        skipped += length + (buffer[length - 1] == '\n' ? 1 : 0);
        if (skipped > offset) return SheetBodyStatus::kSheetBodyReadFailed;
    }
    return CopyLines(in, out, false) ? SheetBodyStatus::kSheetBodyAppended : SheetBodyStatus::kSheetBodyReadFailed;
}

// Copies a piece in one pass: each block is read into the output's buffer,
// checked, and its plain lines go out as they are, with an unfinished last
// line carried to the next block. From the first line that the line copy
// would change (or a line too long for a block, or a last line without line
// end) the line copy takes over, so the bytes are always those of the line
// copy. When a read fails with nothing written yet, the line copy alone
// decides.
SheetBodyStatus CopyPieceBlocks(const std::string& path, platform::TextWriter& out) {
    platform::BinaryFile piece;
    const long long size = piece.open(path, platform::BinaryFile::Mode::Read) ? piece.size() : -1;
    if (size < 0) return CopyLinesAfter(path, 0, out);
    long long copied = 0;  // bytes of the piece that went out
    long long read = 0;    // bytes of the piece read
    std::string unfinished;
    while (read < size) {
        char* block = out.reserve(kPieceBlockSize);
        if (block == nullptr) break;
        const std::size_t carried = unfinished.size();
        std::memcpy(block, unfinished.data(), carried);
        const auto n = static_cast<std::size_t>(std::min<long long>(size - read, static_cast<long long>(kPieceBlockSize - carried)));
        if (!piece.read(block + carried, n)) {
            if (copied > 0) return SheetBodyStatus::kSheetBodyReadFailed;
            break;
        }
        read += static_cast<long long>(n);
        bool plain = false;
        const std::size_t lines = PlainLinesEnd(block, carried + n, &plain);
        out.commit(lines);
        copied += static_cast<long long>(lines);
        if (!out.good()) return SheetBodyStatus::kSheetBodyAppended;  // as in CopyMappedPiece
        // A line that changes, or one longer than a block, goes to the line
        // copy (its unfinished part not yet written).
        if (!plain || lines == 0) break;
        unfinished.assign(block + lines, carried + n - lines);
    }
    if (copied == size) return SheetBodyStatus::kSheetBodyAppended;
    return CopyLinesAfter(path, copied, out);
}

// The bytes of the piece checked in place and written to the output at once,
// this many at a time (while they are still in the cache).
constexpr std::size_t kMappedWriteSize = 16 * kPieceBlockSize;

// The one-pass copy on a mapping of the piece: the same blocks as
// CopyPieceBlocks reads (each from a line start, at most a block long) are
// checked in place and their plain lines written straight from the mapping,
// without a read into the output's buffer; the line copy takes over where
// the block copy would hand over.
SheetBodyStatus CopyMappedPiece(const platform::MappedFile& piece, const std::string& path,
                                platform::TextWriter& out) {
    const char* bytes = piece.data();
    const std::size_t size = piece.size();
    std::size_t checked = 0;  // bytes of plain lines from the start
    std::size_t written = 0;  // of those, the bytes handed to the output
    while (checked < size) {
        bool plain = false;
        const std::size_t lines = PlainLinesEnd(bytes + checked, std::min(size - checked, kPieceBlockSize), &plain);
        checked += lines;
        if (!plain || lines == 0) break;
        if (checked - written >= kMappedWriteSize) {
            // A failed write (a full disk, an interruption) ends the copy:
            // the output tells its own failure when it is closed.
            if (!out.writeThrough(bytes + written, checked - written)) return SheetBodyStatus::kSheetBodyAppended;
            written = checked;
        }
    }
    out.writeThrough(bytes + written, checked - written);
    if (checked == size) return SheetBodyStatus::kSheetBodyAppended;
    return CopyLinesAfter(path, static_cast<long long>(checked), out);
}

}  // namespace

SheetBodyStatus AppendSheetBody(const DxfOutputState& state, platform::TextWriter& out, const char* pieceName) {
    if (pieceName == nullptr) return SheetBodyStatus::kSheetBodyMissing;
    const std::string path = PiecePath(state, pieceName);
    platform::MappedFile piece;
    if (piece.open(path)) return CopyMappedPiece(piece, path, out);
    return CopyPieceBlocks(path, out);
}

void RemoveSheetBody(const DxfOutputState& state, const char* pieceName) {
    if (pieceName != nullptr) platform::RemoveFile(PiecePath(state, pieceName));
}

const char* DescribeDxfHeaderStatus(DxfHeaderStatus status) {
    switch (status) {
        case DxfHeaderStatus::kDxfHeaderWritten:
            return "written";
        case DxfHeaderStatus::kDxfHeaderTemplateMissing:
            return "the tables template Def/dxfhdr.txt cannot be opened";
        case DxfHeaderStatus::kDxfHeaderTemplateReadFailed:
            return "the tables template Def/dxfhdr.txt cannot be read to the end of its copied part";
    }
    return "unknown status";
}

const char* DescribeSheetBodyStatus(SheetBodyStatus status) {
    switch (status) {
        case SheetBodyStatus::kSheetBodyAppended:
            return "appended";
        case SheetBodyStatus::kSheetBodyMissing:
            return "the sheet's piece cannot be opened";
        case SheetBodyStatus::kSheetBodyReadFailed:
            return "the sheet's piece cannot be read to its end";
    }
    return "unknown status";
}

}  // namespace kelvorin
