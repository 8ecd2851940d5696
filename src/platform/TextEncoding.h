// Text for outputs that must be UTF-8 (the JSON run report): the Shift JIS
// texts of a DM file (code page 932) and file names in the system's
// encoding, turned into UTF-8; on Windows also the one conversion between
// narrow text and the UTF-16 of the wide calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::platform {

// Shift JIS (code page 932, with the vendor extensions) to UTF-8. ASCII bytes
// stay as they are (0x5C is the backslash, 0x7E the tilde). A byte that
// starts no character of the code page, or a lead byte without a valid trail
// byte, becomes the four characters "\xHH" (its value in hexadecimal) and the
// conversion goes on with the next byte, so the result is always valid UTF-8.
std::string ShiftJisToUtf8(std::string_view text);

// A file name as the system's narrow calls hand it out to UTF-8: on Windows
// from the ANSI code page; elsewhere names are taken to be UTF-8 already, and
// valid UTF-8 is kept as it is. Bytes that cannot be converted become "\xHH"
// as above.
std::string SystemTextToUtf8(std::string_view text);

// A file name as the system's narrow calls hand it out, in Shift JIS (code
// page 932, with the vendor extensions): on Windows from the ANSI code page
// (as it is when that is 932), elsewhere from UTF-8. Empty when the name
// holds a character that Shift JIS cannot hold, or bytes that are no text of
// the system's encoding.
std::optional<std::string> SystemTextToShiftJis(std::string_view text);

// A name as the system's narrow calls hand it out shown as UTF-8 text (in a
// dialog), and such text back as a narrow name: on Windows between the ANSI
// code page and UTF-8; elsewhere names are UTF-8 already and pass unchanged,
// so a name shown and taken back is the same bytes.
std::string SystemTextToDisplay(std::string_view narrow);
std::string DisplayToSystemText(std::string_view text);

// A file name as a library that reads its names as UTF-8 (SQLite, and GDAL
// over it) must be given it: on Windows the ANSI name in UTF-8; elsewhere
// the name's own bytes.
std::string Utf8FileName(std::string_view narrow);

// Valid UTF-8 kept as it is; every byte that is not part of a well-formed
// UTF-8 sequence (overlong forms, surrogates and code points above U+10FFFF
// included) becomes "\xHH".
std::string EscapeInvalidUtf8(std::string_view text);

#ifdef _WIN32
// The narrow encodings of the program's text on Windows: System, the ANSI
// code page, in which the narrow calls, fopen and the C runtime's arguments
// take and hand out names; Utf8, the text of the dialogs and the console's
// messages.
enum class NarrowEncoding { System, Utf8 };

// Narrow text as the UTF-16 of the wide Windows calls, and UTF-16 as narrow
// text. Bytes that are no character of the encoding become U+FFFD; a
// character that the ANSI code page cannot hold becomes its default
// character. Empty for empty text, and for text longer than an int can count.
std::wstring Widen(std::string_view text, NarrowEncoding encoding);
std::string Narrow(std::wstring_view text, NarrowEncoding encoding);
#endif

}  // namespace kelvorin::platform
