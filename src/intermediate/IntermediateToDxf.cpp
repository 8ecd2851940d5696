/*
 * Turns a sheet's intermediate drawing file into its output in two phases and puts a conversion
 * status into words. The parse phase reads the file from the parser's work folder; the write phase
 * then produces the sheet from what the parse left behind. Both phases share the one parser
 * context, so a sheet must be parsed successfully before it is written. The write phase can also
 * be called by itself after a separate parse.
 */
#include "intermediate/IntermediateToDxf.h"

#include "intermediate/SectionParser.h"
#include "intermediate/WorkFileReplay.h"
#include "platform/Paths.h"

namespace kelvorin {

const char* DescribeIntermediateStatus(IntermediateStatus status) {
    switch (status) {
        case IntermediateStatus::kIntermediateConverted:
            return "converted";
        case IntermediateStatus::kIntermediateNoVertexBuffer:
            return "not enough memory for the vertices of the longest line";
        case IntermediateStatus::kIntermediateCannotOpen:
            return "the intermediate drawing file cannot be opened";
        case IntermediateStatus::kIntermediateWorkFileFailed:
            return "a work file cannot be created or written";
        case IntermediateStatus::kIntermediateOutputFailed:
            return "the DXF output file cannot be created or written";
        case IntermediateStatus::kIntermediateHeaderFailed:
            return "the DXF head cannot be written (is Def/dxfhdr.txt missing?)";
        case IntermediateStatus::kIntermediateMalformedEntry:
            return "the intermediate drawing file holds a malformed entry";
        case IntermediateStatus::kIntermediateNothingToDraw:
            return "the sheet holds nothing to draw";
        case IntermediateStatus::kIntermediateReadFailed:
            return "the intermediate drawing file cannot be read to its end";
        case IntermediateStatus::kIntermediateWorkFileReadFailed:
            return "a work file cannot be read back";
    }
    // The switch has no default, so a compiler that checks enum switches can report a status added
    // to the list without a text here.
    return "unknown status";
}

IntermediateStatus ConvertIntermediateToDxf(SectionParserContext& parser, DxfOutputState& dxf, std::int32_t mode,
                                            const char* baseName, SheetExtents* extents, WarningCollector* warnings) {
    const std::string path = platform::InDirectory(parser.workFolder, kIntermediateFileName);
    const IntermediateStatus parsed = ParseIntermediateFile(parser, path.c_str(), extents, warnings);
    // A failed parse ends here with its own status, before dxf is touched or any output is begun.
    if (parsed != IntermediateStatus::kIntermediateConverted) return parsed;
    return WriteParsedSheet(parser, dxf, mode, baseName, warnings);
}

IntermediateStatus WriteParsedSheet(SectionParserContext& parser, DxfOutputState& dxf, std::int32_t mode,
                                    const char* baseName, WarningCollector* warnings) {
    // The stroke drawing reports into the sheet's warnings while this sheet
    // is written, and into nothing after.
    dxf.warnings = warnings;
    // An output set in the parser context replaces the DXF writing entirely and is not given dxf.
    const IntermediateStatus status = parser.output != nullptr ? parser.output->writeSheet(parser, mode, baseName)
                                                               : WriteSheetOutput(parser, dxf, mode, baseName);
    // dxf belongs to the caller and outlives this call, so a return placed before this reset would
    // leave it pointing at this sheet's collector.
    dxf.warnings = nullptr;
    return status;
}

}  // namespace kelvorin
