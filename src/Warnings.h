// Warnings of one sheet's conversion: what the conversion passed over, cut,
// read as zero or could not draw, with where it happened. Warnings observe;
// collecting them never changes a byte of any file the conversion writes.
// No state lives here: a run owns one collector per sheet and hands it to
// the parts of the conversion explicitly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvorin {

// The stable kinds. Front ends and reports group by them; the words of a
// warning may change, a kind does not.
namespace warn {
// An element whose records hold fewer points than it declares, or a record
// with an element tag where a coordinate record was expected (its count is
// too large).
inline constexpr const char* kElementCutShort = "element-cut-short";
// A sheet that ends early: inside its header, inside an element's records, or
// before its last layer holds the elements that its layer header record
// ("H ") states.
inline constexpr const char* kSheetTruncated = "sheet-truncated";
// A point or record count of an element that is zero or negative.
inline constexpr const char* kCountNotPositive = "count-not-positive";
// A coordinate or count field that is blank or holds no number; read as 0.
inline constexpr const char* kNumberMissing = "number-missing";
// A coordinate field whose value reads as infinite.
inline constexpr const char* kNumberInfinite = "number-infinite";
// A DM line longer than one record, read in pieces of 100 characters.
inline constexpr const char* kLineTooLong = "line-too-long";
// A DM file without any line end.
inline constexpr const char* kNoLineEnds = "no-line-ends";
// A record whose tag is no element tag ("E1" to "E8"); passed over.
inline constexpr const char* kUnknownTag = "unknown-tag";
// The header search found no "H " record; element records among the searched
// records are not converted.
inline constexpr const char* kNoHeaderRecord = "no-header-record";
// A line (E1, E2) of a single point: no polyline is made of it; dropped.
inline constexpr const char* kLineSinglePoint = "line-single-point";
// A circle or arc whose three points give no circle; dropped.
inline constexpr const char* kArcFailed = "arc-failed";
// Direction marks whose points do not form whole pairs (the last is dropped),
// or more than the direction list holds.
inline constexpr const char* kDirectionUnpaired = "direction-unpaired";
// An annotation text cut: more bytes than the text buffer or the line holds,
// or characters beyond its character count.
inline constexpr const char* kTextCut = "text-cut";
// A line feed or carriage return in an annotation text written as a blank.
inline constexpr const char* kTextCharReplaced = "text-char-replaced";
// An annotation whose bytes do not fit the declared kanji code.
inline constexpr const char* kKanjiCodeSuspect = "kanji-code-suspect";
// An entry of the intermediate file that the section parser refused.
inline constexpr const char* kEntryMalformed = "entry-malformed";
// A string of an intermediate entry cut to its record field.
inline constexpr const char* kEntryStringCut = "entry-string-cut";
// A character the kanji stroke font has no glyph for; drawn as a gap.
inline constexpr const char* kGlyphMissing = "glyph-missing";
// A map symbol the library does not hold; the fallback symbol 8199 is drawn.
inline constexpr const char* kSymbolMissing = "symbol-missing";
// Neither the symbol nor the fallback 8199 is in the library; nothing drawn.
inline constexpr const char* kSymbolFallbackMissing = "symbol-fallback-missing";
// A stroke point that is not a finite number.
inline constexpr const char* kStrokePointNotFinite = "stroke-point-not-finite";
// The sheet's conversion reached no SUMMARY entry: its extents are those of
// the previous sheet.
inline constexpr const char* kNoSummary = "no-summary";
}  // namespace warn

// One warning. record is the DM record number, counted as lines of the DM
// file from 1 (0 when the warning belongs to no DM record); tag and code are
// those of the element concerned, where there is one.
struct Warning {
    std::string kind;
    int record = 0;
    std::string tag;
    int code = 0;
    bool hasCode = false;
    std::string message;
};

// Warnings of one kind: how many, the record numbers of the first few, and
// for a summary line the first few distinct records and distinct messages
// (a record with two faulty fields is named once, each field's words once).
struct WarningKindCount {
    std::string kind;
    int count = 0;
    std::vector<int> firstRecords;
    std::string firstMessage;
    std::vector<int> records;
    std::vector<std::string> messages;
    bool moreRecords = false;   // a record beyond `records` has one
    bool moreMessages = false;  // a message beyond `messages`
};

// Collects the warnings of one sheet. Every warning is counted by kind; the
// warnings themselves are kept in order up to kKeptWarnings, so that a
// damaged sheet cannot make the collector grow without bound.
class WarningCollector {
public:
    static constexpr std::size_t kKeptRecords = 5;
    static constexpr std::size_t kKeptWarnings = 10000;

    void add(Warning warning) {
        ++total_;
        WarningKindCount& entry = entryFor(warning.kind, warning.message);
        ++entry.count;
        if (entry.firstRecords.size() < kKeptRecords) entry.firstRecords.push_back(warning.record);
        AddDistinct(entry.records, entry.moreRecords, warning.record);
        AddDistinct(entry.messages, entry.moreMessages, warning.message);
        if (warnings_.size() < kKeptWarnings) warnings_.push_back(std::move(warning));
    }
    // A warning without element.
    void add(const char* kind, int record, std::string message) {
        add(Warning{kind, record, {}, 0, false, std::move(message)});
    }
    // A warning of an element with its tag and code.
    void add(const char* kind, int record, std::string_view tag, int code, std::string message) {
        add(Warning{kind, record, std::string(tag), code, true, std::move(message)});
    }

    // Adds every warning of `later` after this collector's own, leaving the
    // counts, first records and kept warnings that adding them one by one
    // would leave (for a part of the conversion that collected apart).
    void append(const WarningCollector& later) {
        total_ += later.total_;
        for (const WarningKindCount& k : later.kinds_) {
            WarningKindCount& entry = entryFor(k.kind, k.firstMessage);
            entry.count += k.count;
            for (std::size_t i = 0; i < k.firstRecords.size() && entry.firstRecords.size() < kKeptRecords; ++i) {
                entry.firstRecords.push_back(k.firstRecords[i]);
            }
            // The distinct records and messages: the later ones kept are the
            // first distinct ones, which is all a full list can take; one
            // beyond them is one beyond here too.
            for (int record : k.records) AddDistinct(entry.records, entry.moreRecords, record);
            for (const std::string& message : k.messages) AddDistinct(entry.messages, entry.moreMessages, message);
            if (k.moreRecords) entry.moreRecords = true;
            if (k.moreMessages) entry.moreMessages = true;
        }
        for (std::size_t i = 0; i < later.warnings_.size() && warnings_.size() < kKeptWarnings; ++i) {
            warnings_.push_back(later.warnings_[i]);
        }
    }

    bool empty() const { return total_ == 0; }
    int total() const { return total_; }
    // Warnings of one kind (0 when none).
    int count(std::string_view kind) const {
        for (const WarningKindCount& k : kinds_) {
            if (k.kind == kind) return k.count;
        }
        return 0;
    }
    // The kinds in the order of their first warning.
    const std::vector<WarningKindCount>& kinds() const { return kinds_; }
    // The first kKeptWarnings warnings, in order.
    const std::vector<Warning>& warnings() const { return warnings_; }
    bool truncated() const { return static_cast<std::size_t>(total_) > warnings_.size(); }
    void clear() { *this = WarningCollector{}; }

    // The sheet's collector reaches every loop of its conversion, so it also
    // carries a progress hook for a front end that converts on its window's
    // thread and must answer the window system during a long sheet. The
    // loops call progress() once per DM record, intermediate entry and
    // entity written; the hook runs on every kProgressInterval-th call, on
    // the converting thread. It observes only: nothing converted depends on
    // it. An empty hook (the default) costs a test per call.
    static constexpr int kProgressInterval = 2000;
    void setProgressHook(std::function<void()> hook) {
        progressHook_ = std::move(hook);
        progressCalls_ = 0;
    }
    void progress() {
        if (progressHook_ && ++progressCalls_ >= kProgressInterval) {
            progressCalls_ = 0;
            progressHook_();
        }
    }

private:
    // Keeps a value not kept yet while there is room; `more` says one was
    // passed over.
    template <typename T>
    static void AddDistinct(std::vector<T>& kept, bool& more, const T& value) {
        if (std::find(kept.begin(), kept.end(), value) != kept.end()) return;
        if (kept.size() < kKeptRecords) {
            kept.push_back(value);
        } else {
            more = true;
        }
    }

    // The entry of a kind, made with its first message when it is new.
    WarningKindCount& entryFor(std::string_view kind, const std::string& firstMessage) {
        if (WarningKindCount* entry = find(kind)) return *entry;
        WarningKindCount added;
        added.kind = std::string(kind);
        added.firstMessage = firstMessage;
        kinds_.push_back(std::move(added));
        return kinds_.back();
    }

    WarningKindCount* find(std::string_view kind) {
        for (WarningKindCount& k : kinds_) {
            if (k.kind == kind) return &k;
        }
        return nullptr;
    }

    int total_ = 0;
    std::vector<WarningKindCount> kinds_;
    std::vector<Warning> warnings_;
    std::function<void()> progressHook_;
    int progressCalls_ = 0;
};

// Reports a warning when `warnings` is not null; the conversion's parts take
// their collector as a pointer, null when nobody listens.
inline void Warn(WarningCollector* warnings, const char* kind, int record, std::string message) {
    if (warnings != nullptr) warnings->add(kind, record, std::move(message));
}

// One step of a conversion loop for the collector's progress hook.
inline void Progress(WarningCollector* warnings) {
    if (warnings != nullptr) warnings->progress();
}

}  // namespace kelvorin
