// Reading the scale denominator typed into the settings dialog.
#pragma once

#include <string_view>

namespace kelvorin {

// Reads text as the C library's atof does in the "C" locale, whatever the
// process locale is: leading blanks are skipped, then an optional sign and
// the longest prefix that forms a decimal (or 0x hexadecimal) number, an
// infinity or a NaN; 0.0 when there is none. "1:2500" reads as 1, full-width
// digits as 0.0.
double ReadLeadingNumber(std::string_view text);

}  // namespace kelvorin
