/*
 * Turns the status codes, refusal reasons and warning kinds of a run into Japanese text for the
 * dialogs. The functions keep no state, and a status, reason or kind without words of its own
 * still gives text that shows the raw number or string. SheetFailureWords picks which of the
 * status and refusal functions speaks for a sheet, while WarningKindsLine joins the words and
 * counts that KindCounts takes from a collector and gathers hints into a set its caller owns.
 */
#include "app/Messages.h"

#include <cstring>

#include "Warnings.h"
#include "app/dialog/Dialog.h"
#include "batch/DmFileTable.h"

namespace kelvorin {

std::string DmStatusWords(dm::DmStatus status) {
    using namespace dm;
    switch (status) {
    case DmStatus::kDmOk: return "変換しました";
    case DmStatus::kDmIntermediateNotCreated: return "中間ファイルを作成または書き込みできません";
    case DmStatus::kDmFileNotOpened: return "ＤＭファイルを開けません";
    case DmStatus::kDmNoFirstRecord: return "ＤＭファイルに第１レコードがありません";
    case DmStatus::kDmNoSecondRecord: return "ＤＭファイルに第２レコードがありません";
    case DmStatus::kDmReadFailed: return "ＤＭファイルの読み込みに失敗しました";
    case DmStatus::kDmLineRecordMissing: return "線要素（Ｅ１）のレコードが読めません";
    case DmStatus::kDmValueLineRecordMissing: return "線要素（Ｅ２）のレコードが読めません";
    case DmStatus::kDmAnnotationTextMissing: return "注記（Ｅ７）の文字列レコードが読めません";
    case DmStatus::kDmAnnotationContinuationMissing: return "注記（Ｅ７）の続きのレコードが読めません";
    case DmStatus::kDmCircleRecordMissing: return "円要素（Ｅ３）のレコードが読めません";
    case DmStatus::kDmArcRecordMissing: return "円弧要素（Ｅ４）のレコードが読めません";
    case DmStatus::kDmDirectionRecordMissing: return "方向要素（Ｅ６）のレコードが読めません";
    }
    // Reached by a value that no case names, which can happen because SheetFailureWords casts a
    // plain integer to the enum. The number is shown so that the status can still be identified.
    return "ＤＭファイルを読めませんでした（状態 " + std::to_string(static_cast<int>(status)) + "）";
}

std::string IntermediateStatusWords(IntermediateStatus status) {
    switch (status) {
    case IntermediateStatus::kIntermediateConverted: return "変換しました";
    case IntermediateStatus::kIntermediateNoVertexBuffer: return "最も長い線の頂点を入れるメモリが足りません";
    case IntermediateStatus::kIntermediateCannotOpen: return "中間ファイルを開けません";
    case IntermediateStatus::kIntermediateWorkFileFailed: return "作業ファイルを作成または書き込みできません";
    case IntermediateStatus::kIntermediateOutputFailed: return "出力するＤＸＦファイルを作成または書き込みできません";
    case IntermediateStatus::kIntermediateHeaderFailed: return "ＤＸＦの先頭部分を書けません（Def の dxfhdr.txt がありますか）";
    case IntermediateStatus::kIntermediateMalformedEntry: return "中間ファイルに不正な項目があります";
    case IntermediateStatus::kIntermediateNothingToDraw: return "図郭に描くものがありません";
    case IntermediateStatus::kIntermediateReadFailed: return "中間ファイルを最後まで読めません";
    case IntermediateStatus::kIntermediateWorkFileReadFailed: return "作業ファイルを読み戻せません";
    }
    return "ＤＸＦに変換できませんでした（状態 " + std::to_string(static_cast<int>(status)) + "）";
}

std::string RefusalWords(const std::string& reason) {
    if (reason == kRefusalNotRegularFile) return "通常のファイルではないため変換しません";
    if (reason == kRefusalNoBaseName) return "拡張子を除くと名前が残らないため変換しません";
    // An earlier entry writes the same output.
    std::string output, owner;
    // The reason is one string that carries both names; output and owner are used only when the
    // call returns true.
    if (OutputTakenBy(reason, output, owner)) {
        return "出力ファイル " + output + " は " + owner + " の出力と同じ名前のため変換しません";
    }
    return "変換しません（" + reason + "）";
}

std::string LeftOutWords(const std::string& reason) {
    if (reason == kNameTooLong) return "名前がシフトＪＩＳで２５バイトより長いため変換の対象にできません";
    if (reason == kNameNotShiftJis) return "名前にシフトＪＩＳで表せない文字があるため変換の対象にできません";
    if (reason == kNameNotInCodePage) return "名前にこのシステムのコードページで表せない文字があるため変換の対象にできません";
    return "変換の対象にできません（" + reason + "）";
}

namespace {

struct KindWords {
    const char* kind;
    const char* words;
};

// Searched from the top by WarningKindWords. A kind without a row here is shown to the user under
// its raw name, so a new kind needs a row to get Japanese words.
constexpr KindWords kWarningWords[] = {
    {warn::kElementCutShort, "要素のレコードが途中で終わっています"},
    {warn::kCountNotPositive, "点数またはレコード数が０以下の要素があります"},
    {warn::kNumberMissing, "数値の欄が空か数値ではありません（０として読みました）"},
    {warn::kNumberInfinite, "座標の値が無限大です"},
    {warn::kLineTooLong, "１レコードより長い行があります（１００文字ずつ読みました）"},
    {warn::kNoLineEnds, "改行のないファイルです"},
    {warn::kUnknownTag, "要素でないレコードを読み飛ばしました"},
    {warn::kNoHeaderRecord, "ヘッダレコード（Ｈ）がありません"},
    {warn::kLineSinglePoint, "１点だけの線を除きました"},
    {warn::kArcFailed, "円にならない３点の円・円弧を除きました"},
    {warn::kDirectionUnpaired, "方向の点が対になっていません"},
    {warn::kTextCut, "注記の文字列を切り詰めました"},
    {warn::kTextCharReplaced, "注記の改行文字を空白にしました"},
    {warn::kKanjiCodeSuspect, "注記の文字が指定の漢字コードに合いません"},
    {warn::kEntryMalformed, "中間ファイルの不正な項目を除きました"},
    {warn::kEntryStringCut, "中間ファイルの文字列を切り詰めました"},
    {warn::kGlyphMissing, "線形状フォントにない文字があります（空白で描きました）"},
    {warn::kSymbolMissing, "記号ライブラリにない記号を代わりの記号で描きました"},
    {warn::kSymbolFallbackMissing, "記号も代わりの記号もないため描けませんでした"},
    {warn::kStrokePointNotFinite, "線形状の点が数値になりません"},
    {warn::kNoSummary, "図郭の範囲がありません（前の図郭の範囲を使いました）"},
    {warn::kSheetTruncated, "ファイルが途中で終わっています（要素数が足りません）"},
};

}  // namespace

std::string WarningKindWords(std::string_view kind) {
    for (const KindWords& entry : kWarningWords) {
        // Compares the characters, not the pointers, so the kind may come from any string, such as
        // one read from a report.
        if (kind == entry.kind) return entry.words;
    }
    return std::string(kind);
}

std::string WarningKindHint(std::string_view kind, std::int16_t kanjiCode) {
    if (kind == warn::kKanjiCodeSuspect) {
        // Suggests the code that was not used: 1 (Shift JIS) gives the advice to try JIS, and any
        // other value the advice to try Shift JIS.
        return kanjiCode == 1 ? "漢字コードを「ＪＩＳ」にしてみてください" : "漢字コードを「シフトＪＩＳ」にしてみてください";
    }
    return {};
}

std::string MergedOutcomeWords(MergedOutcome::Result result, const std::string& path) {
    using Result = MergedOutcome::Result;
    switch (result) {
    case Result::Written: return path + "：書きました";
    case Result::NothingConverted: return path + "：変換できた図郭がないため一枚図面を書きませんでした";
    case Result::Interrupted: return path + "：一枚図面を書く前に中止したため書きませんでした（前の図面は残っています）";
    // Leaves the switch for the last return, which also serves a value outside the enum.
    case Result::NotWritten: break;
    }
    return path + "：一枚図面を書けませんでした（前の図面は残っています）";
}

// The order of the tests decides which cause is told. An interruption comes first, whatever
// statuses the sheet also holds; then a negative DM status, then a negative DXF status if there is
// one. For example, dmStatus 0 with dxfStatus -3 is put into words by IntermediateStatusWords.
// What remains is taken as a refusal, so call this only for a sheet that did not convert.
std::string SheetFailureWords(const SheetResult& sheet, const std::string& stopped) {
    if (sheet.interrupted) return stopped;
    if (sheet.dmStatus < 0) return DmStatusWords(static_cast<dm::DmStatus>(sheet.dmStatus));
    if (sheet.dxfStatus && *sheet.dxfStatus < 0) return IntermediateStatusWords(static_cast<IntermediateStatus>(*sheet.dxfStatus));
    return RefusalWords(sheet.reason);
}

std::vector<std::pair<std::string, int>> KindCounts(const WarningCollector& warnings) {
    std::vector<std::pair<std::string, int>> kinds;
    for (const WarningKindCount& kind : warnings.kinds()) kinds.emplace_back(kind.kind, kind.count);
    return kinds;
}

// An empty list gives an empty line. The hints are added and never cleared, so a caller can pass
// the same set for sheet after sheet and get each hint once.
std::string WarningKindsLine(const std::vector<std::pair<std::string, int>>& kinds, std::int16_t kanjiCode,
                             std::set<std::string>& hints) {
    std::string line;
    for (const auto& [kind, count] : kinds) {
        if (!line.empty()) line += "、";
        line += WarningKindWords(kind) + " ×" + std::to_string(count);
        const std::string hint = WarningKindHint(kind, kanjiCode);
        if (!hint.empty()) hints.insert(hint);
    }
    return line;
}

std::string RefusalMessage(const Refusal& refusal) {
    std::string words = refusal.japanese;
    // An empty subject would match at every position, so it must not reach the search below.
    if (refusal.subject.empty()) return words;
    const std::string shown = ui::NarrowToText(refusal.subject);
    if (shown == refusal.subject) return words;
    // The search resumes after the inserted text, so a replacement that itself contains the
    // subject is not replaced again. With subject "a" shown as "aa", a match at 0 continues from
    // 2; resuming at 0 would never end.
    for (std::size_t at = words.find(refusal.subject); at != std::string::npos;
         at = words.find(refusal.subject, at + shown.size())) {
        words.replace(at, refusal.subject.size(), shown);
    }
    return words;
}

}  // namespace kelvorin
