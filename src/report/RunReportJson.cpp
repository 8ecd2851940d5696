#include "report/RunReportJson.h"

#include "gis/PlaneRectangular.h"
#include "platform/ReplaceFile.h"
#include "platform/TextEncoding.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace kelvorin::report {

namespace {

using nlohmann::ordered_json;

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

ordered_json WarningsJson(const WarningCollector& warnings) {
    ordered_json byKind = ordered_json::array();
    for (const WarningKindCount& kind : warnings.kinds()) {
        byKind.push_back({{"kind", kind.kind}, {"count", kind.count}, {"firstRecords", kind.firstRecords}});
    }
    ordered_json list = ordered_json::array();
    for (const Warning& w : warnings.warnings()) {
        ordered_json item = {{"kind", w.kind}, {"record", w.record}};
        item["tag"] = w.hasCode ? ordered_json(DmText(w.tag)) : ordered_json(nullptr);
        item["code"] = w.hasCode ? ordered_json(w.code) : ordered_json(nullptr);
        item["message"] = DmText(w.message);
        list.push_back(std::move(item));
    }
    return {{"total", warnings.total()}, {"byKind", byKind}, {"list", list}, {"truncated", warnings.truncated()}};
}

ordered_json SheetJson(const SheetResult& sheet) {
    ordered_json s;
    s["dm"] = NameText(sheet.dmName);
    s["status"] = SheetStatusName(sheet.status);
    s["reason"] = sheet.reason.empty() ? ordered_json(nullptr) : ordered_json(NameText(sheet.reason));
    s["dmStatus"] = sheet.dmStatus;
    s["dxfStatus"] = sheet.dxfStatus ? ordered_json(*sheet.dxfStatus) : ordered_json(nullptr);
    s["output"] = sheet.output.empty() ? ordered_json(nullptr) : ordered_json(NameText(sheet.output));
    s["sheetName"] = sheet.converted ? ordered_json(DmText(sheet.sheetName)) : ordered_json(nullptr);
    if (sheet.zone) {
        s["zone"] = *sheet.zone;
        const gis::ZoneEpsg epsg = gis::ZoneEpsgCodes(*sheet.zone);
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
    report["options"]["files"] = files;
    report["startTime"] = run.startTime;
    report["endTime"] = run.endTime;
    report["exitStatus"] = run.exitStatus;
    report["interrupted"] = run.interrupted.empty() ? ordered_json(nullptr) : ordered_json(run.interrupted);
    report["summary"] = {{"selected", content.selected},
                         {"converted", content.converted},
                         {"convertedWithWarnings", content.convertedWithWarnings},
                         {"notConverted", content.notConverted},
                         {"leftOut", content.leftOutCount}};
    if (content.merged) {
        report["mergedDrawing"] = {{"path", NameText(content.mergedPath)}, {"written", content.mergedWritten}};
    } else {
        report["mergedDrawing"] = nullptr;
    }
    ordered_json sheets = ordered_json::array();
    for (const SheetResult& sheet : content.sheets) sheets.push_back(SheetJson(sheet));
    report["sheets"] = sheets;
    ordered_json left = ordered_json::array();
    for (const LeftOutDmFile& entry : content.leftOut) left.push_back({{"dm", NameText(entry.name)}, {"reason", NameText(entry.reason)}});
    report["leftOut"] = left;
    return report.dump(2) + "\n";
}

std::string WriteRunReport(const RunReport& report, const std::string& path) {
    return platform::ReplaceFileAtomically(path, RunReportJson(report));
}

}  // namespace kelvorin::report
