// Text files with Windows text-mode semantics on every system: a writer turns
// each "\n" into CR LF on disk, a reader drops a CR that stands directly
// before LF. A lone CR is an ordinary character in both directions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/BytePipe.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"

namespace kelvorin::platform {

// Buffered text-mode output. Every byte passes through here, so the line end
// and the number formats are decided in one place. Subclasses say where the
// bytes go; the writers of the DXF and intermediate files take this base so
// that tests can write into memory.
class TextWriter {
public:
    TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    virtual ~TextWriter() = default;

    // Writes text; each '\n' becomes CR LF.
    void write(std::string_view text);
    void put(char c);
    // Writes bytes that hold no line feed exactly as they are (for text
    // prepared by the caller, such as a complete "\r\n"-terminated line).
    void writeRaw(const char* data, std::size_t size) { append(data, size); }
    // "%.*f" with the given precision, right-aligned in `width` columns
    // (0 = no padding). Exactly the bytes of the C library's printf in the
    // "C" locale, whatever the process locale is.
    void writeFixed(double value, int precision, int width = 0);
    // "%*d" / "%0*d" for a signed integer.
    void writeInt(long long value, int width = 0, bool zeroPad = false);

    // Room for `size` bytes at the end of the buffer, for a caller that
    // formats a whole line (or several) in place and then counts the bytes
    // with commit(); the bytes go out as they are, so they must hold their
    // own CR LF. nullptr when the buffer cannot hold that many bytes at all.
    char* reserve(std::size_t size) {
        if (size > kBufferSize) return nullptr;
        if (size > kBufferSize - used_) flush();
        return buffer_ + used_;
    }
    void commit(std::size_t size) { used_ += size; }

    // Writes bytes prepared by the caller, their own CR LF included, after
    // the buffered ones but without passing them through the buffer (for
    // large spans, such as the lines of a mapped file). They go out in
    // pieces of at most a megabyte, so that an interrupt or a failing disk
    // stops them as it stops buffered bytes. False once a write has failed.
    bool writeThrough(const char* data, std::size_t size);

    // False once any write has failed (disk full, closed file).
    bool good() const { return !failed_; }
    // Hands buffered bytes to the destination; false on failure.
    bool flush();

protected:
    // Receives translated bytes; returns false on failure.
    virtual bool sink(const char* data, std::size_t size) = 0;
    void markFailed() { failed_ = true; }
    // Drops buffered bytes without writing them (used when the destination is
    // closed without success).
    void discardBuffer() { used_ = 0; }
    // Back to an empty buffer and no failure, for a destination opened anew.
    void resetState() {
        used_ = 0;
        failed_ = false;
    }

private:
    // Short writes that fit the buffer are the common case; keep them inline.
    void append(const char* data, std::size_t size) {
        if (size <= kBufferSize - used_) {
            std::memcpy(buffer_ + used_, data, size);
            used_ += size;
            return;
        }
        appendSlow(data, size);
    }
    void appendSlow(const char* data, std::size_t size);

    static constexpr std::size_t kBufferSize = 1 << 16;
    char buffer_[kBufferSize];
    std::size_t used_ = 0;
    bool failed_ = false;
};

// Text-mode output file, either a working file or an output replaced
// atomically. Once the run is interrupted (platform/Interrupt.h) every write
// fails, so that an interrupted output is discarded rather than finished.
class TextFileWriter final : public TextWriter {
public:
    TextFileWriter();
    explicit TextFileWriter(const std::string& path);
    // A replacement not closed is discarded; a working file is closed.
    ~TextFileWriter() override;

    // Creates a working file (platform::CreateWorkFile): what stands at the
    // path is removed, the file is created exclusively. As with
    // openReplacing, a second thread writes the bytes to the file.
    bool open(const std::string& path);
    // Starts replacing the output file `path`: the bytes go to a new
    // temporary file beside it until close() renames that over `path`. A
    // second thread writes them to the file while the caller formats the
    // next ones (at most a megabyte in between); a failed write there fails
    // the writer's later writes and its close().
    bool openReplacing(const std::string& path);
    // Creates the working file as open() does, but hands the bytes to `pipe`
    // instead of writing them there, so that the file stays empty; the
    // writes fail exactly when they would fail on the file (interrupt, the
    // file's WriteBudget), apart from a full disk. close() ends the pipe's stream,
    // whatever it returns, as do discard() and the writer's end.
    bool openStreaming(const std::string& path, BytePipe& pipe);
    bool isOpen() const { return file_ != nullptr || replacement_.isOpen(); }
    // Flushes and closes, and renames a replacement over its target; false
    // when any write, the close or the rename failed (a failed replacement
    // leaves the target exactly as it was).
    bool close();
    // Closes without keeping what was written: a replacement's temporary file
    // is removed and its target stays as it was; a working file is removed.
    void discard();

protected:
    bool sink(const char* data, std::size_t size) override;

private:
    std::FILE* stream() const { return file_ != nullptr ? file_.get() : replacement_.stream(); }
    bool startSeam(const std::string& path);
    // Closes a working file, discards a replacement.
    void finish();

    // With openStreaming: where the bytes go; the stream ends when the file closes.
    void endStream();
    bool openWork(const std::string& path, BytePipe* pipe);
    // The thread that writes the bytes to the file: started when it opens
    // (writeBack: for a replacement, synced at its end), stopped with its
    // bytes all written before the file closes; false when a write there
    // failed.
    struct WriteBehind;
    void startWriteBehind(bool writeBack);
    bool stopWriteBehind();

    FileHandle file_;
    std::string workPath_;
    ReplacementFile replacement_;
    BytePipe* pipe_ = nullptr;
    std::unique_ptr<WriteBehind> behind_;
    long long budget_ = -1;  // bytes left of the file's WriteBudget; -1: no limit
};

// Text-mode output into memory: str() holds the bytes a file would hold.
class StringTextWriter final : public TextWriter {
public:
    ~StringTextWriter() override { flush(); }
    const std::string& str() {
        flush();
        return data_;
    }

protected:
    bool sink(const char* data, std::size_t size) override {
        data_.append(data, size);
        return true;
    }

private:
    std::string data_;
};

// Text-mode input file. readLine() behaves as the C library's fgets with a
// buffer of `size` characters in text mode: it stores at most size - 1
// characters, stopping after a line feed, and a longer line comes out in
// pieces over several calls. CR LF arrives as LF. A NUL byte in the file is
// stored like any other byte.
class TextFileReader {
public:
    TextFileReader() = default;
    explicit TextFileReader(const std::string& path) { open(path); }
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;
    ~TextFileReader();

    bool open(const std::string& path);
    // Reads the stream of `pipe` as it would read a file holding the same
    // bytes (within ReadBudget("", ReaderKind::Text)); close() closes the
    // pipe's reading end.
    bool open(BytePipe& pipe);
    bool isOpen() const { return file_ != nullptr || pipe_ != nullptr; }
    void close();

    // Returns false when nothing could be read (end of file or an error);
    // the buffer then holds an empty string. On success the buffer is
    // NUL-terminated and *length (if given) receives the number of bytes
    // stored, which may exceed strlen() when the line holds a NUL byte.
    bool readLine(char* buffer, int size, int* length = nullptr);

    // The same read without the copy: `line` receives exactly the bytes that
    // readLine(buffer, size, &length) would store (at most size - 1, CR LF
    // as LF, NUL bytes included), but no terminator follows them. The view
    // points into the reader's own buffer, so it stays valid only until the
    // next read of any kind, close() or the reader's end; a caller that keeps
    // a line longer copies it. Returns false, with an empty view, when
    // readLine would. Both reads may be mixed on one file. A piece that does
    // not end with a line feed inside the buffer (a line across its end, one
    // longer than size - 1 characters, a last line without line feed) is
    // gathered into a line buffer of `size` bytes that the reader keeps, so
    // `size` is a line buffer's size here too, not a bound to be generous
    // with. Usage:
    //
    //     std::string_view line;
    //     while (in.readLineView(line, 128)) Parse(line);  // line.back() == '\n' unless cut
    bool readLineView(std::string_view& line, int size);

    // After readLine() returned false: which of the two it was.
    bool atEnd() const { return eof_ && !error_; }
    bool failed() const { return error_; }

private:
    bool fill();
    // A piece that lies whole in the read buffer, its line feed included:
    // translated there (a CR before the LF becomes the LF) and consumed; its
    // length, or 0 when the piece needs the general read.
    std::size_t takeBuffered(std::size_t limit, const char*& start);
    // The general read of one piece into dest (room for size bytes); the
    // number of bytes stored, without the terminator it also writes.
    int readPiece(char* dest, int size);

    static constexpr std::size_t kBufferSize = 1 << 16;
    FileHandle file_;
    BytePipe* pipe_ = nullptr;  // the source instead of file_, after open(BytePipe&)
    std::unique_ptr<char[]> buffer_;
    std::string scratch_;  // the pieces readLineView cannot show in buffer_
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    long long bytesRead_ = 0;
    long long readBudget_ = -1;  // the file's ReadBudget: a read error after that many bytes; -1: none
    bool eof_ = false;
    bool error_ = false;
};

}  // namespace kelvorin::platform
