/*
 * Converts one sheet with the DM reader on the calling thread and the section parser on a second
 * one, the text passing between them through a byte pipe. Until the join, the parser state and the
 * extents belong to the parse thread; after it the calling thread either puts them back or writes
 * the sheet's output from them.
 */
#include "batch/SheetPipeline.h"

#include <exception>
#include <system_error>
#include <thread>

#include "dm/DmReader.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/WorkFiles.h"
#include "platform/BytePipe.h"
#include "platform/Interrupt.h"

namespace kelvorin {

SheetSteps ConvertSheetSteps(const char* dmPath, const char* intermediatePath, const char* elementPath,
                             std::int16_t kanjiCode, SectionParserContext& parser, DxfOutputState& dxf,
                             std::int32_t mode, const char* baseName, SheetExtents& extents,
                             WarningCollector& warnings) {
    const SectionParserContext parserBefore = parser;
    const SheetExtents extentsBefore = extents;
    // The parser's warnings follow the DM reader's, as in two steps one after
    // the other; they are collected apart while both run.
    WarningCollector parseWarnings;
    platform::BytePipe pipe;
    IntermediateStatus parsed = IntermediateStatus::kIntermediateCannotOpen;
    std::exception_ptr parseFailure;
    std::thread parse;
    try {
        parse = std::thread([&] {
            try {
                parsed = ParseIntermediateStream(parser, pipe, &extents, &parseWarnings);
            } catch (...) {
                // An exception that left the thread's function would end the process, so it is
                // kept and rethrown on the calling thread after the join.
                parseFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the two steps one after the other, through the file.
        SheetSteps steps;
        steps.dm = ConvertDmWithElementInfo(dmPath, intermediatePath, elementPath, kanjiCode, 0, &warnings);
        if (!dm::DmFailed(steps.dm)) {
            steps.dxf = ConvertIntermediateToDxf(parser, dxf, mode, baseName, &extents, &warnings);
        }
        return steps;
    }
    SheetSteps steps;
    try {
        steps.dm = ConvertDmWithElementInfo(dmPath, intermediatePath, elementPath, kanjiCode, 0, &warnings, &pipe);
    } catch (...) {
        // Ends the parser's input so that it can finish; leaving with the thread still joinable
        // would terminate the process.
        pipe.closeWriter();
        parse.join();
        throw;
    }
    parse.join();
    if (dm::DmFailed(steps.dm)) {
        parser = parserBefore;
        extents = extentsBefore;
        RemoveWorkFiles(parser.workFolder);
        if (!platform::InterruptRequested()) {
            // The first pass has already put the reader's messages into warnings; those of the
            // rerun are dropped, so that none appears twice.
            WarningCollector again;
            (void)ConvertDmWithElementInfo(dmPath, intermediatePath, elementPath, kanjiCode, 0, &again);
        }
        return steps;
    }
    if (parseFailure) std::rethrow_exception(parseFailure);
    warnings.append(parseWarnings);
    steps.dxf = parsed == IntermediateStatus::kIntermediateConverted ? WriteParsedSheet(parser, dxf, mode, baseName, &warnings) : parsed;
    return steps;
}

}  // namespace kelvorin
