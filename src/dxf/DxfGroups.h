// DXF group lines. Every group of every DXF file is written through these
// functions: the code line is the group code right-aligned in three columns,
// the value line is the text as it is or a real with three decimals. The
// line end (CR LF) and the locale-independent number bytes come from
// platform::TextWriter.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/Format.h"
#include "platform/TextFile.h"

namespace kelvorin {

// Writes the code line ("%3d") and then the value as it is.
void WriteGroup(platform::TextWriter& out, int code, std::string_view value);
// Writes the code line ("%3d") and then the value with "%.3f".
void WriteRealGroup(platform::TextWriter& out, int code, double value);

// Reads the group code of a code line: a number of digits, with an optional
// "+", between blanks (spaces and tabs). False for anything else; a negative
// code is no group code a reader takes.
bool ReadGroupCode(std::string_view line, int& code);

// In-place forms, for writers that format a whole entity into the output
// buffer at once (platform::TextWriter::reserve and commit): each writes
// the same bytes as its Write form at `p` and returns their end. The code
// is 0 to 999 and a text value holds no line feed.
inline constexpr std::size_t kCodeLineSize = 5;
// Room for one real group: code line, "%.3f" value, CR LF.
inline constexpr std::size_t kRealGroupRoom = kCodeLineSize + platform::kMaxFixedChars + 2;
char* PutGroup(char* p, int code, std::string_view value);
char* PutRealGroup(char* p, int code, double value);

// Whether GroupBytes checks that its callers stay within its capacity: in
// debug builds, in the sanitizer build and in the fuzz targets
// (KELVORIN_CHECKED_BUFFERS), not in the builds users run, where the check
// would cost every VERTEX.
#if !defined(NDEBUG) || defined(KELVORIN_CHECKED_BUFFERS)
inline constexpr bool kCheckGroupBytes = true;
#else
inline constexpr bool kCheckGroupBytes = false;
#endif

// The bytes of a few groups formatted once, for entities that repeat them
// (every VERTEX of a polyline carries the same layer).
class GroupBytes {
public:
    // Appends a group; the code is 0 to 999, the value holds no line feed
    // and all groups together fit in kCapacity bytes (a real group counted
    // at its most, kRealGroupRoom). A caller that overfills it aborts where
    // kCheckGroupBytes holds.
    void group(int code, std::string_view value) {
        checkRoom(kCodeLineSize + value.size() + 2);
        size_ = static_cast<std::size_t>(PutGroup(text_ + size_, code, value) - text_);
    }
    void realGroup(int code, double value) {
        checkRoom(kRealGroupRoom);
        size_ = static_cast<std::size_t>(PutRealGroup(text_ + size_, code, value) - text_);
    }
    const char* data() const { return text_; }
    std::size_t size() const { return size_; }
    // Copies the bytes to p; returns their end. The usual sizes (a VERTEX's
    // head, a LINE's, nothing) are copied inline: 16 to 32 bytes as two
    // overlapping blocks of 16.
    char* put(char* p) const {
        if (size_ >= 16 && size_ <= 32) {
            std::memcpy(p, text_, 16);
            std::memcpy(p + size_ - 16, text_ + size_ - 16, 16);
        } else if (size_ > 0) {
            std::memcpy(p, text_, size_);
        }
        return p + size_;
    }

    static constexpr std::size_t kCapacity = 2 * kRealGroupRoom;

private:
    void checkRoom(std::size_t bytes) const {
        if constexpr (kCheckGroupBytes) {
            if (bytes > kCapacity - size_) {
                std::fputs("GroupBytes: a group does not fit the capacity\n", stderr);
                std::abort();
            }
        }
    }

    char text_[kCapacity];
    std::size_t size_ = 0;
};

// Writes the bytes of `groups` as they are.
void WriteGroupBytes(platform::TextWriter& out, const GroupBytes& groups);

// The layer name of a classification code: "0-" and the code with "%4d"
// (code 12 gives "0-  12", a five-digit code takes five characters).
class LayerName {
public:
    explicit LayerName(int code);
    std::string_view view() const { return {text_, size_}; }

private:
    char text_[32];
    std::size_t size_ = 0;
};

}  // namespace kelvorin
