#include "dm/DmAnnotation.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "dm/JisToShiftJis.h"
#include "dm/ElementInfoWriter.h"
#include "platform/Angles.h"
#include "platform/TextFile.h"

namespace kelvorin::dm {

namespace {

// Room of the annotation text buffer (768 bytes with the terminator).
constexpr std::size_t kTextCapacity = 767;
// A text longer than this is written as two entries.
constexpr std::size_t kSplitBytes = 40;
// The longest text line an entry carries: the intermediate file's readers
// take at most 126 characters before the line feed as one line.
constexpr std::size_t kMaxTextLine = 126;
// The text columns of the text record and of each continuation record.
constexpr int kTextFirstColumn = 21;
constexpr int kTextLastColumn = 84;

// The text of one annotation, joined from its records. Bytes beyond the
// capacity are dropped.
class AnnotationText {
public:
    void append(std::string_view part) {
        const std::size_t room = kTextCapacity - length_;
        const std::size_t n = part.size() < room ? part.size() : room;
        dropped_ += part.size() - n;
        if (n == 0) return;  // an empty field may have no data pointer at all
        std::memcpy(bytes_ + length_, part.data(), n);
        length_ += n;
        bytes_[length_] = '\0';
    }
    // Cuts the text to `length` bytes; returns whether anything but blanks
    // and line ends went.
    bool cut(std::size_t length) {
        if (length >= length_) return false;
        const bool lost = std::string_view(bytes_ + length, length_ - length).find_first_not_of(" \r\n") !=
                          std::string_view::npos;
        length_ = length;
        bytes_[length_] = '\0';
        return lost;
    }
    // Replaces the text by its Shift JIS form; returns whether the text had
    // to be cut to fit the conversion buffer.
    bool convertFromJis() {
        // The conversion buffer holds kJisBufferSize - 1 bytes; cut to whole
        // characters before converting.
        const bool cutShort = cut((kJisBufferSize - 1) & ~std::size_t{1});
        char converted[kJisBufferSize];
        JisToShiftJis(bytes_, converted, sizeof converted);
        // A converted pair may hold a zero byte (only from bytes outside the
        // JIS range); the text then ends there, as it would for any C string.
        length_ = std::strlen(converted);
        std::memcpy(bytes_, converted, length_ + 1);
        return cutShort;
    }
    std::string_view view() const { return {bytes_, length_}; }
    // Bytes that did not fit the buffer.
    std::size_t dropped() const { return dropped_; }

private:
    char bytes_[kTextCapacity + 1] = {};
    std::size_t length_ = 0;
    std::size_t dropped_ = 0;
};

// Whether a two-byte text looks like the other kanji code than the declared
// one: a text declared JIS holds bytes of Shift JIS (at or above 0x80, or
// control characters), a text declared Shift JIS only bytes of JIS X 0208
// pairs (0x21 to 0x7E). Blanks pad short texts and say nothing.
const char* KanjiCodeHint(std::string_view text, bool declaredJis) {
    bool anyPairByte = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '\n') continue;
        const bool pairByte = c >= 0x21 && c <= 0x7E;
        if (!pairByte) return declaredJis ? "its bytes are not JIS X 0208 pairs (try --kanji sjis)" : nullptr;
        anyPairByte = true;
    }
    if (!declaredJis && anyPairByte) return "its bytes are all JIS X 0208 pairs, not Shift JIS (try --kanji jis)";
    return nullptr;
}

// The values every entry of one annotation shares.
struct TextFigure {
    std::int32_t value = 0;
    std::int16_t code = 0;
    int textKind = 0;
    int vertical = 0;
    double angle = 0.0;
    std::int16_t size = 0;
    std::int16_t spacing = 0;
    std::int16_t extraValue = 0;
};

// The keyword line and lines 1 to 4.
void WriteFigureHead(platform::TextWriter& out, const TextFigure& figure, double x, double y) {
    WriteEntryHead(out, "TXTFIG", figure.value, figure.code, 1);
    WritePointLine(out, x, y);
}

// Lines 5 and 6: kind, vertical mark and angle; size twice, spacing and the
// extra value.
void WriteFigureStyle(platform::TextWriter& out, const TextFigure& figure) {
    out.writeInt(figure.textKind, 5);
    out.writeInt(figure.vertical, 5);
    out.writeFixed(figure.angle, 3, 9);
    out.put('\n');
    out.writeInt(figure.size, 5);
    out.writeInt(figure.size, 5);
    out.writeInt(figure.spacing, 5);
    out.writeInt(figure.extraValue, 5);
    out.put('\n');
}

// Line 7. The text's own line feeds (a record that ends before column 85
// brings its line feed into the text) would end the line early and let the
// rest of the text stand as lines of their own between entries, where a
// keyword would be taken for an entry; they are written as blanks, which end
// the reader's text field at the same place.
void WriteFigureText(platform::TextWriter& out, std::string_view text, DmInput& dm, const DmRecord& element,
                     const DmElementHeader& header) {
    if (text.size() > kMaxTextLine) {
        dm.warn(warn::kTextCut, element, header,
                "a text line of " + std::to_string(text.size()) + " bytes is cut to the " +
                    std::to_string(kMaxTextLine) + " an entry line holds");
        text = text.substr(0, kMaxTextLine);
    }
    if (text.find('\n') != std::string_view::npos) {
        dm.warn(warn::kTextCharReplaced, element, header,
                "a line feed in the text (its record ends before its characters do) is written as a blank");
    }
    // Built in the output buffer; with the line feeds gone no byte needs
    // translating.
    char* line = out.reserve(text.size() + 2);
    if (line == nullptr) {
        for (char c : text) out.put(c == '\n' ? ' ' : c);
        out.put('\n');
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) line[i] = text[i] == '\n' ? ' ' : text[i];
    std::memcpy(line + text.size(), "\r\n", 2);
    out.commit(text.size() + 2);
}

}  // namespace

DmStatus ConvertAnnotation(const DmRecord& record, const DmElementHeader& header, const SheetFrame& frame, DmInput& dm,
                      platform::TextWriter& out, std::int16_t kanjiCode) {
    TextFigure figure;
    figure.value = header.value;
    figure.code = MapAnnotationCode(header.code);

    const int characterKind = DmFieldInt(record, 24, 24);
    const PlanePoint position = MapCheckedPair(dm, frame, record, header, 36);
    WriteFigureHead(out, figure, position.x, position.y);

    DmRecord textRecord;
    const int following = header.recordCount > 1 ? header.recordCount : 1;
    if (!ReadElementRecord(dm, textRecord, header, record, 0, following)) return DmStatus::kDmAnnotationTextMissing;
    figure.textKind = characterKind == 1 ? 1 : 0;
    figure.vertical = DmFieldInt(textRecord, 1, 1);
    const double writtenAngle = DmFieldReal(textRecord, 2, 8);
    figure.angle = writtenAngle;
    if (figure.vertical == 1) figure.angle += 90.0;
    figure.size = DmFieldInt16(textRecord, 9, 13);
    figure.spacing = DmFieldInt16(textRecord, 14, 18);
    figure.extraValue = DmFieldInt16(textRecord, 19, 20);
    WriteFigureStyle(out, figure);

    AnnotationText text;
    text.append(DmField(textRecord, kTextFirstColumn, kTextLastColumn));

    // Characters per record: 32 two-byte or 64 one-byte characters. Only kinds
    // 1 and 2 continue their text in further records; the records of a text
    // that fits its text record, and those of any other kind, are read and
    // passed over.
    const int pointCount = header.pointCount;
    const int perRecord = characterKind == 1 ? 32 : 64;
    const bool continued = (characterKind == 1 && pointCount > 32) || (characterKind == 2 && pointCount > 64);
    DmRecord next;
    for (int i = 1; i < header.recordCount; ++i) {
        const bool read = ReadElementRecord(dm, next, header, record, i, header.recordCount);
        // Reads after a failed one fail as well: the rest is not tried.
        if (!continued) {
            if (!read) break;
            continue;
        }
        if (!read) return DmStatus::kDmAnnotationContinuationMissing;
        if (i * perRecord < pointCount) text.append(DmField(next, kTextFirstColumn, kTextLastColumn));
    }
    if (text.dropped() > 0) {
        dm.warn(warn::kTextCut, record, header,
                std::to_string(text.dropped()) + " bytes of the text do not fit its " + std::to_string(kTextCapacity) +
                    "-byte buffer and are dropped");
    }

    // The character count decides the length; a negative count leaves nothing.
    const int byteCount = characterKind == 1 ? 2 * pointCount : pointCount;
    if (text.cut(byteCount > 0 ? static_cast<std::size_t>(byteCount) : 0)) {
        dm.warn(warn::kTextCut, record, header,
                "the text is cut to its character count of " + std::to_string(pointCount) +
                    "; characters beyond it are dropped");
    }

    if (characterKind == 1) {
        if (const char* hint = KanjiCodeHint(text.view(), kanjiCode < 1)) {
            dm.warn(warn::kKanjiCodeSuspect, record, header,
                    std::string("the two-byte text is declared ") + (kanjiCode < 1 ? "JIS" : "Shift JIS") + " but " +
                        hint);
        }
    }
    if (characterKind == 1 && kanjiCode < 1 && text.convertFromJis()) {
        dm.warn(warn::kTextCut, record, header,
                "the text is cut to " + std::to_string((kJisBufferSize - 1) & ~std::size_t{1}) +
                    " bytes to fit the conversion from JIS");
    }

    const std::string_view whole = text.view();
    if (dm.elements != nullptr) {
        ElementInfo info;
        info.kind = 7;
        info.serial = header.serial;
        info.hasAngle = true;
        info.angle = writtenAngle;
        info.pieces = whole.size() <= kSplitBytes ? 1 : 2;
        info.text.assign(whole);
        // Line ends stand as blanks, as in the entries' text lines.
        for (char& c : info.text) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        dm.elements->entry(InfoEntry::kText, figure.code, figure.value, info);
    }
    if (whole.size() <= kSplitBytes) {
        WriteFigureText(out, whole, dm, record, header);
        return DmStatus::kDmOk;
    }

    // A long text goes on in a second entry, placed where its first character
    // stands: 20 two-byte or 40 one-byte characters further along the angle,
    // at a pitch of (size + spacing) / 4 drawing units.
    WriteFigureText(out, whole.substr(0, kSplitBytes), dm, record, header);
    const double radians = figure.angle * platform::kPi * platform::kOneOver180;
    const double characters = characterKind == 1 ? 20.0 : 40.0;
    const int pitch = figure.size + figure.spacing;
    const double distance = characters * pitch * 0.25;
    WriteFigureHead(out, figure, position.x + distance * std::cos(radians), position.y + distance * std::sin(radians));
    WriteFigureStyle(out, figure);
    WriteFigureText(out, whole.substr(kSplitBytes), dm, record, header);
    return DmStatus::kDmOk;
}

}  // namespace kelvorin::dm
