/*
 * Builds a run's report in three steps that follow in order: DescribeRun copies the request's
 * choices and the start time, EndRunInfo adds the ending, and MakeRunReport joins that record with
 * the summary's tallies and sheets. The words for the choices come from NameOf, so they match the
 * command line's.
 */
#include "batch/RunReport.h"

#include "platform/Clock.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"

namespace kelvorin {

RunInfo DescribeRun(const RunRequest& request, const std::string& version) {
    RunInfo info;
    info.version = version;
    info.workingDirectory = platform::ResolvedPath(request.workingDirectory);
    info.mode = static_cast<int>(request.mode);
    info.extension = request.extension;
    info.kanji = NameOf(request.kanji);
    info.annotations = NameOf(request.annotations);
    info.symbols = NameOf(request.symbols);
    info.scale = ScaleDenominator(request);
    info.declareCodepage = request.declareCodepage;
    info.layerStyles = request.layerStyles;
    info.heights = request.heights;
    info.linetypes = request.linetypes;
    info.blocks = request.blocks;
    info.joinAnnotations = request.joinAnnotations;
    info.format = NameOf(request.format);
    // Left empty for DXF, where a given datum has no effect.
    if (request.format != OutputFormat::Dxf) info.datum = NameOf(request.datum);
    info.strict = request.strict;
    info.files = request.files;
    info.startTime = platform::UtcTimestamp();
    return info;
}

void EndRunInfo(RunInfo& info, const RunSummary& summary, int exitStatus) {
    info.endTime = platform::UtcTimestamp();
    info.exitStatus = exitStatus;
    // Zero means no signal, and interrupted then stays empty.
    if (summary.interruptSignal() != 0) info.interrupted = platform::InterruptSignalName(summary.interruptSignal());
}

RunReport MakeRunReport(const RunInfo& info, const RunSummary& summary, const std::vector<LeftOutDmFile>& leftOut) {
    RunReport report;
    report.run = info;
    report.selected = static_cast<int>(summary.sheets().size());
    report.converted = summary.count(SheetStatus::Converted);
    report.convertedWithWarnings = summary.count(SheetStatus::ConvertedWithWarnings);
    report.notConverted = summary.count(SheetStatus::NotConverted);
    // Counts what the listing and the run left out together, whereas report.leftOut below holds
    // just the listing's entries.
    report.leftOutCount = static_cast<int>(summary.allLeftOut(leftOut).size());
    // info.mode keeps the request's mode, so a merged GIS run is reported as merged although its
    // run options say per sheet.
    report.merged = info.mode == static_cast<int>(ConversionMode::Merged);
    report.mergedPath = summary.mergedPath();
    report.mergedWritten = summary.mergedOk();
    report.sheets = summary.sheets();
    report.leftOut = leftOut;
    return report;
}

}  // namespace kelvorin
