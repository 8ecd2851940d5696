/*
 * Stores and hands out the options that a conversion run holds. The setters keep what they are
 * given without checking ranges, so the caller must settle the mode, styles and scale beforehand;
 * the extension alone is cut to fit its field.
 */
#include "batch/ConversionOptions.h"

#include <cstring>
#include <thread>

namespace kelvorin {

int EffectiveJobs(int jobs) {
    if (jobs >= 1) return jobs;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores >= 1 ? static_cast<int>(cores) : 1;
}

int SetConversionMode(ConversionOptions& options, int mode) {
    options.mode = mode;
    return 0;
}

int SetConversionOptions(ConversionOptions& options, int annotationStyle, int symbolStyle, int outputScaling, double scaleDenominator) {
    options.annotationStyle = annotationStyle;
    options.symbolStyle = symbolStyle;
    options.outputScaling = outputScaling;
    options.scaleDenominator = scaleDenominator;
    return 0;
}

int GetInputSettings(const ConversionOptions& options, std::int16_t* kanjiCode, char* extension) {
    *kanjiCode = options.kanjiCode;
    // Copies the whole 8-byte field, zero padding included, whatever the length of the text in it.
    std::memcpy(extension, options.extension, sizeof options.extension);
    return 1;
}

int SetInputSettings(ConversionOptions& options, std::int16_t kanjiCode, const char* extension) {
    options.kanjiCode = kanjiCode;
    // The field holds 7 characters and its terminator; the dialog and the
    // command line refuse longer extensions before they get here.
    std::memset(options.extension, 0, sizeof options.extension);
    std::size_t n = std::strlen(extension);
    if (n > sizeof options.extension - 1) n = sizeof options.extension - 1;
    // Copies no terminator: the zeroed field supplies it. "SHI" gives n = 3 and leaves five zero
    // bytes behind it.
    std::memcpy(options.extension, extension, n);
    return 1;
}

}  // namespace kelvorin
