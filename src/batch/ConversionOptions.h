// The user's choices for one batch, held by the run.
#pragma once

#include <cmath>
#include <cstdint>

namespace kelvorin {

struct ConversionOptions {
    int mode = 0;                   // 1 per sheet, 2 one merged drawing, 3 per sheet relative
    std::int16_t kanjiCode = 0;     // 0 JIS, 1 Shift JIS
    char extension[8] = "SHI";      // NUL-terminated, at most 7 characters, no dot
    int annotationStyle = 0;        // 0 TEXT entities, 1 line strokes
    int symbolStyle = 0;            // 0 POINT entities, 1 line strokes
    int outputScaling = 0;          // 0 real length, 1 scaled drawing (mode 3)
    double scaleDenominator = 0.0;  // N of 1:N; 0.0 with real length
    int jobs = 0;                   // sheets converted at once; 0: one per processor core
};

// The number of sheets a run converts at once: jobs, or with 0 (or less)
// the number of processor cores (1 when it cannot be told).
int EffectiveJobs(int jobs);

// The smallest N of a drawing scale 1:N.
inline constexpr double kMinimumScaleDenominator = 10.0;
// A scale 1:N is usable when N is a finite number of at least 10.
inline bool IsUsableScaleDenominator(double n) { return std::isfinite(n) && n >= kMinimumScaleDenominator; }

// Stores the mode. Returns 0.
int SetConversionMode(ConversionOptions& options, int mode);
// Stores the four output fields. Returns 0.
int SetConversionOptions(ConversionOptions& options, int annotationStyle, int symbolStyle, int outputScaling,
                         double scaleDenominator);

// Copies kanjiCode and extension out; extension must have room for 8 bytes.
// Returns 1.
int GetInputSettings(const ConversionOptions& options, std::int16_t* kanjiCode, char* extension);
// Stores kanjiCode and extension (at most 7 characters are kept). Returns 1.
int SetInputSettings(ConversionOptions& options, std::int16_t kanjiCode, const char* extension);

}  // namespace kelvorin
