/*
 * Output gathers bytes in a fixed buffer and hands them to sink(), which counts them against a
 * budget and passes them to a caller's pipe, to a pipe emptied by a second thread, or straight to
 * the file. A failure sticks until the next open and comes back from flush() and close(). Opening
 * a writer first finishes whatever it had open; closing flushes, ends the pipe, joins the thread
 * and only then closes the file, because the thread uses the same stream. Input runs the other
 * way: fill() loads a buffer from a file or a pipe, takeBuffered() serves lines that lie whole in
 * it, and readPiece() handles the rest.
 */
#include "platform/TextFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Format.h"
#include "platform/Interrupt.h"

namespace kelvorin::platform {

// Fills the buffer to the brim, flushes and goes on, so text longer than the buffer leaves in full
// buffers. When a flush fails the rest of the text is dropped without a word here; the caller
// learns of it from good(), flush() or close().
void TextWriter::appendSlow(const char* data, std::size_t size) {
    while (size > 0) {
        if (used_ == kBufferSize && !flush()) return;
        std::size_t room = kBufferSize - used_;
        std::size_t n = size < room ? size : room;
        std::memcpy(buffer_ + used_, data, n);
        used_ += n;
        data += n;
        size -= n;
    }
}

// Copies the stretches between line feeds in one piece each. A CR already in the text is not
// looked at, so "a\r\n" would come out as a, CR, CR, LF; text with finished line ends belongs in
// writeRaw().
void TextWriter::write(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lf == nullptr) {
            append(p, static_cast<std::size_t>(end - p));
            return;
        }
        append(p, static_cast<std::size_t>(lf - p));
        append("\r\n", 2);
        p = lf + 1;
    }
}

void TextWriter::put(char c) {
    if (c == '\n') {
        append("\r\n", 2);
    } else {
        append(&c, 1);
    }
}

void TextWriter::writeFixed(double value, int precision, int width) {
    // A zero or negative width means no padding; the cast must not see a negative number, which
    // would become a huge column count.
    const std::size_t columns = width > 0 ? static_cast<std::size_t>(width) : 0;
    // Padding and digits go into the buffer in one piece.
    if (char* p = reserve(std::max(columns, kMaxFixedChars))) {
        commit(FormatFixedPadded(p, value, precision, columns));
        return;
    }
    // Reached only when the padded field is larger than the whole buffer, where reserve() gives
    // nullptr. The digits are then formatted aside and the padding goes out byte by byte through
    // append(), which can flush in between.
    char text[kMaxFixedChars];
    std::size_t n = FormatFixed(text, value, precision);
    for (std::size_t i = n; i < columns; ++i) append(" ", 1);
    append(text, n);
}

void TextWriter::writeInt(long long value, int width, bool zeroPad) {
    char text[24];
    std::size_t n = FormatInt(text, value);
    std::size_t fill = (width > 0 && static_cast<std::size_t>(width) > n) ? static_cast<std::size_t>(width) - n : 0;
    // Zeros stand between the sign and the digits, so the sign is written first: -5 in width 4 has
    // n = 2 and fill = 2, and gives "-", "00", "5", that is "-005". The fill is computed before n
    // loses the sign, so the total width stays right.
    if (zeroPad) {
        const char* digits = text;
        if (text[0] == '-') {
            append("-", 1);
            ++digits;
            --n;
        }
        for (std::size_t i = 0; i < fill; ++i) append("0", 1);
        append(digits, n);
    } else {
        for (std::size_t i = 0; i < fill; ++i) append(" ", 1);
        append(text, n);
    }
}

bool TextWriter::flush() {
    if (used_ == 0) return !failed_;
    if (!failed_ && !sink(buffer_, used_)) failed_ = true;
    // The buffer is emptied even after a failure. That keeps reserve() and append() working within
    // bounds for callers that check good() only at the end, and sink() is not tried again with
    // later buffers.
    used_ = 0;
    return !failed_;
}

bool TextWriter::writeThrough(const char* data, std::size_t size) {
    constexpr std::size_t kPiece = 1 << 20;
    // Buffered bytes go first, or the large span would overtake text written before it. This also
    // refuses the span when an earlier write has failed.
    if (!flush()) return false;
    while (size > 0) {
        const std::size_t n = std::min(size, kPiece);
        if (!sink(data, n)) {
            failed_ = true;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

struct TextFileWriter::WriteBehind {
    BytePipe pipe;
    std::atomic<bool> failed{false};
    std::thread thread;

    // The thread's work: the pieces into the file until the stream ends.
    // With writeBack (a file that is synced at its end), every few megabytes
    // the system is asked to start writing them out, so that the sync before
    // the rename waits for little.
    void run(std::FILE* file, bool writeBack) {
        constexpr std::size_t kWriteBackBytes = 8 << 20;
        std::size_t unsynced = 0;
        std::vector<char> piece;
        while (pipe.take(piece)) {
            // After a failed write the loop keeps taking pieces and drops them, so that a caller
            // waiting for room in the pipe is not left waiting for good.
            if (failed.load(std::memory_order_relaxed)) continue;
            if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
                failed.store(true, std::memory_order_relaxed);
                continue;
            }
            unsynced += piece.size();
            if (writeBack && unsynced >= kWriteBackBytes) {
                StartWriteBack(file);
                unsynced = 0;
            }
        }
    }
};

void TextFileWriter::startWriteBehind(bool writeBack) {
    // The thread gets the raw address of this heap object, which stays the same when ownership
    // moves to behind_ below. The stream is fetched here, so the file must be open before this
    // call.
    auto started = std::make_unique<WriteBehind>();
    try {
        started->thread = std::thread(&WriteBehind::run, started.get(), stream(), writeBack);
    } catch (const std::system_error&) {
        return;  // without a thread to be had the writer writes the file itself
    }
    behind_ = std::move(started);
}

bool TextFileWriter::stopWriteBehind() {
    if (behind_ == nullptr) return true;
    // The stream must be ended before the join, since run() returns only when take() reports the
    // end. The flag is read after the join, when the last piece has been tried, and the object may
    // be destroyed only once its thread is gone.
    behind_->pipe.closeWriter();
    behind_->thread.join();
    const bool ok = !behind_->failed.load();
    behind_.reset();
    return ok;
}

TextFileWriter::TextFileWriter() = default;
TextFileWriter::TextFileWriter(const std::string& path) { open(path); }
// Done here and not in the base class, whose destructor can no longer reach this class's sink().
TextFileWriter::~TextFileWriter() { finish(); }

void TextFileWriter::finish() {
    if (replacement_.isOpen()) {
        discard();
    } else {
        close();
    }
}

bool TextFileWriter::startSeam(const std::string& path) {
    // Must follow finish(), which may still flush the previous file's bytes; from here on the
    // buffer, the failure flag and the budget belong to the new path.
    resetState();
    budget_ = WriteBudget(path);
    return isOpen();
}

bool TextFileWriter::open(const std::string& path) { return openWork(path, nullptr); }

bool TextFileWriter::openStreaming(const std::string& path, BytePipe& pipe) { return openWork(path, &pipe); }

bool TextFileWriter::openWork(const std::string& path, BytePipe* pipe) {
    finish();
    file_ = CreateWorkFile(path);
    if (file_ != nullptr) {
        workPath_ = path;
        if (pipe != nullptr) {
            pipe_ = pipe;
        } else {
            startWriteBehind(false);
        }
    }
    return startSeam(path);
}

void TextFileWriter::endStream() {
    if (pipe_ == nullptr) return;
    pipe_->closeWriter();
    pipe_ = nullptr;
}

bool TextFileWriter::openReplacing(const std::string& path) {
    finish();
    if (replacement_.create(path)) startWriteBehind(true);
    return startSeam(path);
}

bool TextFileWriter::close() {
    if (!isOpen()) {
        discardBuffer();
        return false;
    }
    // The flush needs the pipe and the thread still in place, as sink() sends the last bytes
    // through them. Each later step runs even after a failure, so nothing stays open, and commit()
    // is told the outcome so far.
    bool ok = flush();
    endStream();
    if (!stopWriteBehind()) ok = false;
    if (file_ != nullptr) {
        if (!CloseFile(file_)) ok = false;
        workPath_.clear();
    } else {
        ok = replacement_.commit(ok);
    }
    return ok;
}

void TextFileWriter::discard() {
    // Emptied first, so that no later flush sends these bytes on. The thread is joined before the
    // file is closed, and the file is closed before it is removed, as Windows commonly refuses to
    // delete an open file.
    discardBuffer();
    endStream();
    stopWriteBehind();
    if (file_ != nullptr) {
        file_.reset();
        std::remove(workPath_.c_str());
        workPath_.clear();
    }
    replacement_.discard();
}

bool TextFileWriter::sink(const char* data, std::size_t size) {
    std::FILE* file = stream();
    if (file == nullptr || InterruptRequested()) return false;
    // The budget is charged on the caller's side before the bytes go anywhere, so the limit
    // strikes at the same byte whether a pipe, the thread or this call takes them.
    if (!SpendWriteBudget(budget_, size)) return false;
    if (pipe_ != nullptr) {
        pipe_->write(data, size);
        return true;
    }
    if (behind_ != nullptr) {
        // True from this branch means handed over, not written: a disk error shows at a later call
        // or when stopWriteBehind() reads the flag. Relaxed order is enough because the flag
        // guards no other data.
        if (behind_->failed.load(std::memory_order_relaxed)) return false;
        behind_->pipe.write(data, size);
        return true;
    }
    return std::fwrite(data, 1, size, file) == size;
}

TextFileReader::~TextFileReader() { close(); }

bool TextFileReader::open(const std::string& path) {
    close();
    file_ = OpenForReading(path);
    if (file_ == nullptr) return false;
    buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (buffer_ == nullptr) {
        file_.reset();
        return false;
    }
    pos_ = end_ = 0;
    bytesRead_ = 0;
    readBudget_ = ReadBudget(path, ReaderKind::Text);
    eof_ = error_ = false;
    return true;
}

bool TextFileReader::open(BytePipe& pipe) {
    close();
    buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (buffer_ == nullptr) {
        // pipe_ is not set yet, so no later close() would reach this pipe; its reading end has to
        // be closed here.
        pipe.closeReader();
        return false;
    }
    pipe_ = &pipe;
    pos_ = end_ = 0;
    bytesRead_ = 0;
    readBudget_ = ReadBudget("", ReaderKind::Text);
    eof_ = error_ = false;
    return true;
}

// The end and error flags are left alone, so atEnd() and failed() still answer for the stream just
// closed; a successful open() clears them.
void TextFileReader::close() {
    if (pipe_ != nullptr) {
        pipe_->closeReader();
        pipe_ = nullptr;
    }
    file_.reset();
    buffer_.reset();
    pos_ = end_ = 0;
}

// Keeps unread bytes and appends more; false when no byte is buffered at all.
bool TextFileReader::fill() {
    if (!isOpen()) return false;
    // Moving the unread bytes to the front makes room behind them, and makes every pointer into
    // the buffer stale, so callers must compute theirs again from pos_.
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (!eof_ && !error_ && end_ < kBufferSize) {
        std::size_t want = kBufferSize - end_;
        if (readBudget_ >= 0) {
            // With a budget of 100, reads ask for no more than 100 bytes in total, and the next
            // fill with room to read sets the error. Bytes still buffered are delivered before the
            // caller sees it.
            if (bytesRead_ >= readBudget_) {
                error_ = true;
                return end_ > pos_;
            }
            want = std::min<std::size_t>(want, static_cast<std::size_t>(readBudget_ - bytesRead_));
        }
        if (pipe_ != nullptr) {
            // The pipe gives fewer bytes than asked only at the stream's end.
            const std::size_t n = pipe_->read(buffer_.get() + end_, want);
            bytesRead_ += static_cast<long long>(n);
            end_ += n;
            if (n < want) eof_ = true;
            return end_ > pos_;
        }
        std::size_t n = std::fread(buffer_.get() + end_, 1, want, file_.get());
        bytesRead_ += static_cast<long long>(n);
        end_ += n;
        if (n < want) {
            if (std::ferror(file_.get())) {
                error_ = true;
            } else if (std::feof(file_.get())) {
                eof_ = true;
            }
        }
    }
    return end_ > pos_;
}

std::size_t TextFileReader::takeBuffered(std::size_t limit, const char*& start) {
    // Only a CR right before the first LF can be part of a CR LF (any earlier
    // CR is followed by another byte, so it is ordinary), so one scan for the
    // LF finds the piece's end.
    char* run = buffer_.get() + pos_;
    // One byte more than the limit, because CR LF takes two bytes and stores one. With limit 3,
    // "ab\r\n" has its LF at index 3 and gives a piece of 3, which fits; "abc\n" would store 4 and
    // is refused. A refusal leaves pos_ untouched, so readPiece() can start at the same byte.
    const std::size_t window = std::min(end_ - pos_, limit + 1);
    const void* found = std::memchr(run, '\n', window);
    if (found == nullptr) return 0;
    const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - run);
    const bool crlf = lf > 0 && run[lf - 1] == '\r';
    // CR LF stores lf characters (the CR dropped), a bare LF lf + 1.
    const std::size_t piece = crlf ? lf : lf + 1;
    if (piece > limit) return 0;
    // The consumed bytes are never read again: the CR may become the LF.
    run[piece - 1] = '\n';
    pos_ += lf + 1;
    start = run;
    return piece;
}

// Stops at a line feed, at size - 1 bytes or when fill() has nothing more. A CR LF is never split
// by the size limit: with size 3, "ab\r\n" gives "ab", and the next call gives "\n".
int TextFileReader::readPiece(char* dest, int size) {
    int stored = 0;
    while (stored < size - 1) {
        if (pos_ == end_ && !fill()) break;
        // Bytes up to the next CR or LF need no translation: copy them at once.
        const char* run = buffer_.get() + pos_;
        std::size_t span = end_ - pos_;
        if (span > static_cast<std::size_t>(size - 1 - stored)) span = static_cast<std::size_t>(size - 1 - stored);
        if (const void* lf = std::memchr(run, '\n', span)) span = static_cast<std::size_t>(static_cast<const char*>(lf) - run);
        if (const void* cr = std::memchr(run, '\r', span)) span = static_cast<std::size_t>(static_cast<const char*>(cr) - run);
        if (span > 0) {
            std::memcpy(dest + stored, run, span);
            stored += static_cast<int>(span);
            pos_ += span;
            // The usual line end, CR LF, both bytes buffered: done at once.
            if (stored < size - 1 && end_ - pos_ >= 2 && buffer_[pos_] == '\r' && buffer_[pos_ + 1] == '\n') {
                dest[stored++] = '\n';
                pos_ += 2;
                break;
            }
            continue;
        }
        char c = buffer_[pos_];
        if (c == '\r') {
            // Text mode turns CR LF into LF; look one byte ahead, refilling
            // when the CR is the last buffered byte.
            if (pos_ + 1 == end_) fill();
            if (pos_ + 1 < end_ && buffer_[pos_ + 1] == '\n') {
                ++pos_;
                continue;
            }
        }
        dest[stored++] = c;
        ++pos_;
        if (c == '\n') break;
    }
    dest[stored] = '\0';
    return stored;
}

bool TextFileReader::readLine(char* buffer, int size, int* length) {
    if (size <= 0 || buffer == nullptr) return false;
    int stored = 0;
    if (isOpen()) {
        const char* start = nullptr;
        // Tried only with bytes at hand; an empty buffer goes to readPiece(), which refills it.
        // With size 1 there is no room for a character, so the result is an empty string and
        // false.
        const std::size_t piece = size > 1 && end_ > pos_ ? takeBuffered(static_cast<std::size_t>(size - 1), start) : 0;
        if (piece > 0) {
            std::memcpy(buffer, start, piece);
            buffer[piece] = '\0';
            stored = static_cast<int>(piece);
        } else {
            stored = readPiece(buffer, size);
        }
    } else {
        buffer[0] = '\0';
    }
    if (length != nullptr) *length = stored;
    return stored > 0;
}

bool TextFileReader::readLineView(std::string_view& line, int size) {
    line = {};
    if (size <= 0 || !isOpen()) return false;
    const char* start = nullptr;
    if (size > 1 && end_ > pos_) {
        if (const std::size_t piece = takeBuffered(static_cast<std::size_t>(size - 1), start)) {
            line = {start, piece};
            return true;
        }
    }
    // The line buffer only grows, and needs the full size because readPiece() writes a terminator
    // after at most size - 1 bytes; the view leaves that terminator out.
    if (scratch_.size() < static_cast<std::size_t>(size)) scratch_.resize(static_cast<std::size_t>(size));
    const int stored = readPiece(scratch_.data(), size);
    line = {scratch_.data(), static_cast<std::size_t>(stored)};
    return stored > 0;
}

}  // namespace kelvorin::platform
