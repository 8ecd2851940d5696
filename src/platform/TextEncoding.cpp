#include "platform/TextEncoding.h"

#include <climits>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace kelvorin::platform {

namespace {

// Byte 0x82 becomes the four characters \x82. Backslashes already in the text aren't doubled, so
// the escapes can't be reliably turned back into bytes.
void AppendEscape(std::string& out, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

// Length of the well-formed UTF-8 sequence at the start of text, 0 when
// there is none.
std::size_t Utf8SequenceLength(std::string_view text) {
    // The text must not be empty: the first byte is read without a check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // These bounds apply to the second byte only, where the special cases show. E0 80 80 fails
    // because 80 is below A0, and ED A0 80 because A0 is above 9F; later bytes need only lie in 80
    // to BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed, and the bytes read below are
    // known to exist.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

#ifdef _WIN32

// The system's two-call conversions (size, then text) between a code page
// and UTF-16 with the given flags; empty when the system converts nothing
// (with MB_ERR_INVALID_CHARS: a byte that is no character of the code page)
// or the text is longer than an int can count. usedDefault (when not null)
// tells whether a character had no form in the code page.
std::wstring WideForm(UINT codePage, DWORD flags, std::string_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), count);
    return wide;
}

std::string NarrowForm(UINT codePage, DWORD flags, std::wstring_view text, BOOL* usedDefault) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    const int count = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, usedDefault);
    if (count <= 0) return {};
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), size, narrow.data(), count, nullptr, nullptr);
    return narrow;
}

// One character at a time (one byte, or a lead byte and its trail byte), so
// that a byte the code page cannot take costs only itself.
std::string CodePageToUtf8(UINT codePage, std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        const int length = IsDBCSLeadByteEx(codePage, lead) && i + 1 < text.size() ? 2 : 1;
        wchar_t wide[4];
        const int count =
            MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data() + i, length, wide, 4);
        if (count > 0) {
            out += Narrow(std::wstring_view(wide, static_cast<std::size_t>(count)), NarrowEncoding::Utf8);
            i += static_cast<std::size_t>(length);
        } else {
            AppendEscape(out, lead);
            ++i;
        }
    }
    return out;
}

#else

// iconv over the whole text; where it stops at a byte it cannot convert,
// that byte is escaped and the conversion starts again after it.
std::string IconvToUtf8(const char* from, std::string_view text) {
    const iconv_t cd = iconv_open("UTF-8", from);
    // Without a converter for this encoding, ASCII is kept and every other byte is escaped, so the
    // caller still gets valid UTF-8.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                AppendEscape(out, c);
            }
        }
        return out;
    }
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        // iconv moves in and inLeft past what it converted. A full buffer stops it with E2BIG,
        // which is no fault of the text: the loop empties the buffer and carries on.
        const std::size_t result = iconv(cd, &in, &inLeft, &to, &toLeft);
        // What was converted before a stop is appended first, so that the escape lands in its
        // proper place.
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // EILSEQ (no such character) or EINVAL (cut at the end).
            AppendEscape(out, static_cast<unsigned char>(*in));
            ++in;
            --inLeft;
            // This call puts the converter back in its initial state before the next byte.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

#endif

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

#ifdef _WIN32

// The wide form of text in a code page; empty when a byte is no character of it.
std::optional<std::wstring> ToWide(UINT codePage, std::string_view text) {
    std::wstring wide = WideForm(codePage, MB_ERR_INVALID_CHARS, text);
    if (wide.empty()) return std::nullopt;
    return wide;
}

#else

// iconv over the whole text, refusing what the target cannot hold.
std::optional<std::string> IconvStrict(const char* to, const char* from, std::string_view text) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    bool ok = true;
    while (ok && inLeft > 0) {
        char* toBuffer = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &in, &inLeft, &toBuffer, &toLeft);
        out.append(buffer, static_cast<std::size_t>(toBuffer - buffer));
        ok = result != static_cast<std::size_t>(-1) || errno == E2BIG;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

#endif

}  // namespace

std::optional<std::string> SystemTextToShiftJis(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
#ifdef _WIN32
    const UINT codePage = GetACP();
    const std::optional<std::wstring> wide = ToWide(codePage, text);
    if (!wide) return std::nullopt;
    if (codePage == 932) return std::string(text);
    BOOL usedDefault = FALSE;
    std::string sjis = NarrowForm(932, WC_NO_BEST_FIT_CHARS, *wide, &usedDefault);
    if (sjis.empty() || usedDefault) return std::nullopt;
    return sjis;
#else
    return IconvStrict("CP932", "UTF-8", text);
#endif
}

std::string EscapeInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            AppendEscape(out, static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.append(text.data() + i, length);
            i += length;
        }
    }
    return out;
}

std::string ShiftJisToUtf8(std::string_view text) {
#ifdef _WIN32
    return CodePageToUtf8(932, text);
#else
    return IconvToUtf8("CP932", text);
#endif
}

#ifdef _WIN32

namespace {

UINT CodePageOf(NarrowEncoding encoding) { return encoding == NarrowEncoding::Utf8 ? CP_UTF8 : CP_ACP; }

}  // namespace

std::wstring Widen(std::string_view text, NarrowEncoding encoding) {
    return WideForm(CodePageOf(encoding), 0, text);
}

std::string Narrow(std::wstring_view text, NarrowEncoding encoding) {
    return NarrowForm(CodePageOf(encoding), 0, text, nullptr);
}

// Through the wide form; characters that the ANSI code page cannot hold
// become its default character.
std::string SystemTextToDisplay(std::string_view narrow) {
    return Narrow(Widen(narrow, NarrowEncoding::System), NarrowEncoding::Utf8);
}
std::string DisplayToSystemText(std::string_view text) {
    return Narrow(Widen(text, NarrowEncoding::Utf8), NarrowEncoding::System);
}
std::string Utf8FileName(std::string_view narrow) { return SystemTextToUtf8(narrow); }

#else

std::string SystemTextToDisplay(std::string_view narrow) { return std::string(narrow); }
std::string DisplayToSystemText(std::string_view text) { return std::string(text); }
std::string Utf8FileName(std::string_view narrow) { return std::string(narrow); }

#endif

std::string SystemTextToUtf8(std::string_view text) {
#ifdef _WIN32
    const UINT codePage = GetACP();
    // The character-wise conversion hands over at most two bytes at a time, so a three-byte UTF-8
    // character such as E3 81 82 would come out as escapes.
    if (codePage == CP_UTF8) return EscapeInvalidUtf8(text);
    return CodePageToUtf8(codePage, text);
#else
    // Here the system's text is taken to be UTF-8 whatever the locale says.
    return EscapeInvalidUtf8(text);
#endif
}

}  // namespace kelvorin::platform
