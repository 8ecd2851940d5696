// A bounded hand-over of bytes from one thread to another: a writer appends
// pieces, a reader takes them in order. The writer waits while the pipe holds
// kMaxBytes bytes or more (one piece of any size always fits), so the bytes
// in flight stay near a megabyte whatever the stream's length.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace kelvorin::platform {

class BytePipe {
public:
    static constexpr std::size_t kMaxBytes = 1 << 20;

    BytePipe() = default;
    BytePipe(const BytePipe&) = delete;
    BytePipe& operator=(const BytePipe&) = delete;

    // Writer: appends a copy of the bytes. Once the reader has closed its
    // end the bytes are dropped, so a writer never waits for a reader that
    // stopped.
    void write(const char* data, std::size_t size);
    // Writer: no more bytes; the reader gets the end of the stream once it
    // has taken every byte written.
    void closeWriter();

    // Reader: copies up to `size` bytes, waiting until that many are there
    // or the writer has closed; fewer than `size` only at the stream's end.
    std::size_t read(char* dest, std::size_t size);
    // Reader: the next piece whole, as the writer wrote it, swapped into
    // `piece` (whose old storage the pipe reuses); false at the stream's end.
    // Not to be mixed with read().
    bool take(std::vector<char>& piece);
    // Reader: takes nothing more; later writes are dropped.
    void closeReader();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> pieces_;
    std::vector<std::vector<char>> spare_;  // emptied pieces, reused by write()
    std::size_t frontPos_ = 0;              // bytes of pieces_.front() already read
    std::size_t queued_ = 0;                // bytes in pieces_, read ones included
    bool writerClosed_ = false;
    bool readerClosed_ = false;
};

}  // namespace kelvorin::platform
