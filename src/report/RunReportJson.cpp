/*
 * Turns the record of a finished run into JSON text and turns such text back into a record. On the
 * way out, WriteRunReport calls RunReportJson, which builds one tree, handing each sheet to
 * SheetJson and its warnings to WarningsJson, and then prints it. On the way in, ReadRunReportFile
 * loads the text and ReadRunReport takes it apart through SheetOf, WarningsOf and CountsOf. The
 * two halves share no table of member names, so a member renamed on one side has to be renamed on
 * the other, or it reads back as its default. The writer keeps members in the order they are
 * assigned; the reader looks them up by name.
 */
#include "report/RunReportJson.h"

#include "gis/PlaneRectangular.h"
#include "platform/BinaryFile.h"
#include "platform/ReplaceFile.h"
#include "platform/TextEncoding.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace kelvorin::report {

namespace {

using nlohmann::ordered_json;

// The explicit object makes an empty map come out as {}; a default-made value would be null. The
// map's own order gives keys sorted by name.
ordered_json Counts(const std::map<std::string, int>& counts) {
    ordered_json object = ordered_json::object();
    for (const auto& [name, n] : counts) object[name] = n;
    return object;
}

// JSON strings are UTF-8. Texts from the DM content (sheet names, tags,
// warning messages that quote annotation text) are Shift JIS; file names are
// in the system's encoding. Bytes that cannot be converted are written as the
// four characters "\\xHH", so the report stays valid whatever the bytes are.
std::string DmText(const std::string& text) { return platform::ShiftJisToUtf8(text); }
std::string NameText(const std::string& text) { return platform::SystemTextToUtf8(text); }

// The list can be shorter than the total when the collector has truncated it, so the counts by
// kind are written beside it. WarningsOf needs both to bring the counts back.
ordered_json WarningsJson(const WarningCollector& warnings) {
    ordered_json byKind = ordered_json::array();
    for (const WarningKindCount& kind : warnings.kinds()) {
        byKind.push_back({{"kind", kind.kind}, {"count", kind.count}, {"firstRecords", kind.firstRecords}});
    }
    ordered_json list = ordered_json::array();
    for (const Warning& w : warnings.warnings()) {
        ordered_json item = {{"kind", w.kind}, {"record", w.record}};
        // Both arms are wrapped in ordered_json because the two sides of ?: need one common type.
        // Without a code, tag and code are both null, and WarningsOf takes a code that is no
        // integer as hasCode being false.
        item["tag"] = w.hasCode ? ordered_json(DmText(w.tag)) : ordered_json(nullptr);
        item["code"] = w.hasCode ? ordered_json(w.code) : ordered_json(nullptr);
        item["message"] = DmText(w.message);
        list.push_back(std::move(item));
    }
    return {{"total", warnings.total()}, {"byKind", byKind}, {"list", list}, {"truncated", warnings.truncated()}};
}

// Values that a sheet lacks are written as null instead of being left out, so each sheet object
// has the same members whatever became of the sheet.
ordered_json SheetJson(const SheetResult& sheet) {
    ordered_json s;
    s["dm"] = NameText(sheet.dmName);
    s["status"] = SheetStatusName(sheet.status);
    s["reason"] = sheet.reason.empty() ? ordered_json(nullptr) : ordered_json(NameText(sheet.reason));
    s["dmStatus"] = sheet.dmStatus;
    s["dxfStatus"] = sheet.dxfStatus ? ordered_json(*sheet.dxfStatus) : ordered_json(nullptr);
    s["output"] = sheet.output.empty() ? ordered_json(nullptr) : ordered_json(NameText(sheet.output));
    // This depends on the converted flag and not on the text, so null here means that the sheet
    // was not converted.
    s["sheetName"] = sheet.converted ? ordered_json(DmText(sheet.sheetName)) : ordered_json(nullptr);
    if (sheet.zone) {
        s["zone"] = *sheet.zone;
        const gis::ZoneEpsg epsg = gis::ZoneEpsgCodes(*sheet.zone);
        // The JGD2011 code decides for all three: when it is 0 the zone number is still written,
        // but epsg as a whole is null.
        if (epsg.jgd2011 != 0) {
            s["epsg"] = {{"JGD2011", epsg.jgd2011}, {"JGD2000", epsg.jgd2000}, {"Tokyo", epsg.tokyo}};
        } else {
            s["epsg"] = nullptr;
        }
    } else {
        s["zone"] = nullptr;
        s["epsg"] = nullptr;
    }
    s["crs"] = sheet.crs ? ordered_json(*sheet.crs) : ordered_json(nullptr);
    if (sheet.extents) {
        const SheetExtents& e = *sheet.extents;
        s["extents"] = {{"minX", e.minX}, {"minY", e.minY}, {"maxX", e.maxX}, {"maxY", e.maxY}};
    } else {
        s["extents"] = nullptr;
    }
    s["entities"] = {{"byType", Counts(sheet.entities.byType)}, {"byLayer", Counts(sheet.entities.byLayer)}};
    s["warnings"] = WarningsJson(sheet.warnings);
    return s;
}

}  // namespace

std::string RunReportJson(const RunReport& content) {
    const RunInfo& run = content.run;
    ordered_json report;
    report["program"] = "kelvorin-convert";
    report["version"] = run.version;
    report["workingDirectory"] = NameText(run.workingDirectory);
    // A scale of zero or less and an empty datum mean that no value is set, and both are written
    // as null.
    report["options"] = {{"mode", run.mode},
                         {"extension", NameText(run.extension)},
                         {"kanji", run.kanji},
                         {"annotations", run.annotations},
                         {"symbols", run.symbols},
                         {"scale", run.scale > 0.0 ? ordered_json(run.scale) : ordered_json(nullptr)},
                         {"declareCodepage", run.declareCodepage},
                         {"strict", run.strict},
                         {"layerStyles", run.layerStyles},
                         {"heights", run.heights},
                         {"linetypes", run.linetypes},
                         {"blocks", run.blocks},
                         {"joinAnnotations", run.joinAnnotations},
                         {"format", run.format},
                         {"datum", run.datum.empty() ? ordered_json(nullptr) : ordered_json(run.datum)}};
    ordered_json files = ordered_json::array();
    for (const std::string& f : run.files) files.push_back(NameText(f));
    // This has to follow the assignment of the options object, which replaces the whole value and
    // would drop a files member set earlier.
    report["options"]["files"] = files;
    report["startTime"] = run.startTime;
    report["endTime"] = run.endTime;
    report["exitStatus"] = run.exitStatus;
    report["interrupted"] = run.interrupted.empty() ? ordered_json(nullptr) : ordered_json(run.interrupted);
    // The tally is copied from the record and not counted from the sheets. The leftOut here is a
    // number, while the leftOut at the top level is the list of entries.
    report["summary"] = {{"selected", content.selected},
                         {"converted", content.converted},
                         {"convertedWithWarnings", content.convertedWithWarnings},
                         {"notConverted", content.notConverted},
                         {"leftOut", content.leftOutCount}};
    // Null stands for a run without a merged drawing; ReadRunReport sets merged by whether it
    // finds an object here.
    if (content.merged) {
        report["mergedDrawing"] = {{"path", NameText(content.mergedPath)}, {"written", content.mergedWritten}};
    } else {
        report["mergedDrawing"] = nullptr;
    }
    // It starts as an array so that a run without sheets gives [] and not null: ReadRunReport
    // refuses a document whose sheets member is not an array.
    ordered_json sheets = ordered_json::array();
    for (const SheetResult& sheet : content.sheets) sheets.push_back(SheetJson(sheet));
    report["sheets"] = sheets;
    ordered_json left = ordered_json::array();
    for (const LeftOutDmFile& entry : content.leftOut) left.push_back({{"dm", NameText(entry.name)}, {"reason", NameText(entry.reason)}});
    report["leftOut"] = left;
    // By default dump throws on a string that is not valid UTF-8, so a text newly added to the
    // report has to be converted first, with DmText or NameText according to its source.
    return report.dump(2) + "\n";
}

std::string WriteRunReport(const RunReport& report, const std::string& path) {
    // The JSON text is complete before the file is touched, so an exception while building it
    // leaves an existing report as it was.
    return platform::ReplaceFileAtomically(path, RunReportJson(report));
}

namespace {

using nlohmann::json;

// Values of a report read back: a missing member, or one of another type,
// reads as the default.
int IntOf(const json& object, const char* name, int otherwise = 0) {
    // On a value that is not an object, find gives end() and does not throw. The readers count on
    // this when they pass on a null that MemberOf returned.
    const auto found = object.find(name);
    // A number with a fraction part, even 3.0, is parsed as floating point and so reads as the
    // default.
    return found != object.end() && found->is_number_integer() ? found->get<int>() : otherwise;
}
// Keeps a missing value apart from 0: the null that SheetJson writes for an unset zone or crs
// comes back as nullopt.
std::optional<int> OptionalIntOf(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int>();
}
bool BoolOf(const json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}
// A UTF-8 text of the report in the system's encoding.
std::string NameOf(const json& object, const char* name) {
    // A null reads as an empty string, which undoes the writer's step of writing empty texts as
    // null.
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? platform::DisplayToSystemText(found->get<std::string>())
                                                         : std::string();
}
// Returns a reference into the object, or to one shared null value when the member is missing, so
// lookups can be chained without a test at each level. The object has to outlive the result; do
// not pass a temporary.
const json& MemberOf(const json& object, const char* name) {
    static const json kNone;
    const auto found = object.find(name);
    return found != object.end() ? *found : kNone;
}

// Finds the status by comparing with the name the writer uses for each one. A status added to the
// enum must be added to this list too, or SheetOf will read it as NotConverted.
std::optional<SheetStatus> SheetStatusNamed(const std::string& name) {
    for (const SheetStatus status : {SheetStatus::Converted, SheetStatus::ConvertedWithWarnings,
                                     SheetStatus::NotConverted, SheetStatus::LeftOut}) {
        if (name == SheetStatusName(status)) return status;
    }
    return std::nullopt;
}

// The warnings as they are counted: those the list kept, then, for a kind
// counted beyond them, warnings without record or words up to its count.
WarningCollector WarningsOf(const json& warnings) {
    WarningCollector collector;
    const json& list = MemberOf(warnings, "list");
    if (list.is_array()) {
        for (const json& item : list) {
            if (!item.is_object()) continue;
            Warning warning;
            warning.kind = NameOf(item, "kind");
            warning.record = IntOf(item, "record");
            warning.hasCode = MemberOf(item, "code").is_number_integer();
            warning.code = IntOf(item, "code");
            collector.add(std::move(warning));
        }
    }
    // This has to come after the list, because the loop starts at the number of warnings already
    // collected for the kind. With 3 listed and a count of 5, n runs over 3 and 4 and two blank
    // warnings are added; a kind that was listed in full adds none.
    const json& byKind = MemberOf(warnings, "byKind");
    if (byKind.is_array()) {
        for (const json& kind : byKind) {
            if (!kind.is_object()) continue;
            const std::string name = NameOf(kind, "kind");
            for (int n = collector.count(name); n < IntOf(kind, "count"); ++n) collector.add(Warning{name, 0, {}, 0, false, {}});
        }
    }
    return collector;
}

// Entries whose value is not an integer are skipped. Should two names become the same text in the
// system's encoding, the later one replaces the earlier.
std::map<std::string, int> CountsOf(const json& counts) {
    std::map<std::string, int> read;
    if (!counts.is_object()) return read;
    for (const auto& [name, n] : counts.items()) {
        if (n.is_number_integer()) read[platform::DisplayToSystemText(name)] = n.get<int>();
    }
    return read;
}

SheetResult SheetOf(const json& sheet) {
    SheetResult read;
    read.dmName = NameOf(sheet, "dm");
    // A missing or unknown status counts as NotConverted, so such a sheet is not taken for a
    // success.
    read.status = SheetStatusNamed(NameOf(sheet, "status")).value_or(SheetStatus::NotConverted);
    read.reason = NameOf(sheet, "reason");
    read.dmStatus = IntOf(sheet, "dmStatus");
    read.dxfStatus = OptionalIntOf(sheet, "dxfStatus");
    read.output = NameOf(sheet, "output");
    // The two flags are not stored in the report but derived: converted from the status,
    // interrupted from the reason being exactly kReasonInterrupted. A change to the wording of
    // that reason makes older reports read back without the flag.
    read.converted = read.status == SheetStatus::Converted || read.status == SheetStatus::ConvertedWithWarnings;
    read.interrupted = read.reason == kReasonInterrupted;
    read.zone = OptionalIntOf(sheet, "zone");
    read.crs = OptionalIntOf(sheet, "crs");
    const json& extents = MemberOf(sheet, "extents");
    // Null leaves the extents unset. Within an object, a corner value that is missing or no number
    // becomes 0.0, and whole numbers are accepted too.
    if (extents.is_object()) {
        const auto at = [&extents](const char* name) {
            const json& value = MemberOf(extents, name);
            return value.is_number() ? value.get<double>() : 0.0;
        };
        read.extents = SheetExtents{at("minX"), at("minY"), at("maxX"), at("maxY")};
    }
    const json& entities = MemberOf(sheet, "entities");
    read.entities.byType = CountsOf(MemberOf(entities, "byType"));
    read.entities.byLayer = CountsOf(MemberOf(entities, "byLayer"));
    read.warnings = WarningsOf(MemberOf(sheet, "warnings"));
    return read;
}

}  // namespace

std::optional<RunReport> ReadRunReport(std::string_view text) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which is
    // tested next.
    const json document = json::parse(text, nullptr, false);
    // Only the outer shape is required. A document such as {"sheets": []} is accepted and reads as
    // a report with defaults everywhere else.
    if (document.is_discarded() || !document.is_object() || !MemberOf(document, "sheets").is_array()) {
        return std::nullopt;
    }
    RunReport report;
    report.run.version = NameOf(document, "version");
    report.run.workingDirectory = NameOf(document, "workingDirectory");
    // The mode falls back to 1, where the other integers fall back to 0.
    report.run.mode = IntOf(MemberOf(document, "options"), "mode", 1);
    report.run.startTime = NameOf(document, "startTime");
    report.run.endTime = NameOf(document, "endTime");
    report.run.exitStatus = IntOf(document, "exitStatus");
    report.run.interrupted = NameOf(document, "interrupted");
    const json& summary = MemberOf(document, "summary");
    // The tally is taken as written, so it can differ from the number of sheets read, for instance
    // when an element that is no object is skipped below.
    report.selected = IntOf(summary, "selected");
    report.converted = IntOf(summary, "converted");
    report.convertedWithWarnings = IntOf(summary, "convertedWithWarnings");
    report.notConverted = IntOf(summary, "notConverted");
    report.leftOutCount = IntOf(summary, "leftOut");
    const json& merged = MemberOf(document, "mergedDrawing");
    report.merged = merged.is_object();
    if (report.merged) {
        report.mergedPath = NameOf(merged, "path");
        report.mergedWritten = BoolOf(merged, "written");
    }
    // On a const value, operator[] requires the member to exist; the test at the top has made sure
    // of that.
    for (const json& sheet : document["sheets"]) {
        if (sheet.is_object()) report.sheets.push_back(SheetOf(sheet));
    }
    const json& leftOut = MemberOf(document, "leftOut");
    if (leftOut.is_array()) {
        for (const json& entry : leftOut) {
            if (entry.is_object()) report.leftOut.push_back({NameOf(entry, "dm"), NameOf(entry, "reason")});
        }
    }
    return report;
}

std::optional<RunReport> ReadRunReportFile(const std::string& path) {
    platform::BinaryFile file;
    if (!file.open(path, platform::BinaryFile::Mode::Read)) return std::nullopt;
    const long long size = file.size();
    if (size < 0) return std::nullopt;
    // An empty file ends in nullopt as well, since empty text is not valid JSON.
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!file.read(text.data(), text.size())) return std::nullopt;
    return ReadRunReport(text);
}

}  // namespace kelvorin::report
