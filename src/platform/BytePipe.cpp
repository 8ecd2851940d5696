/*
 * Passes bytes from one thread to another through a queue of pieces under a single mutex. Both
 * sides wait on the same condition variable, so each change that could release one of them is
 * followed by notify_all. Emptied pieces move to a spare list, from which later writes take their
 * storage.
 */
#include "platform/BytePipe.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kelvorin::platform {

void BytePipe::write(const char* data, std::size_t size) {
    if (size == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // The limit is tested before the new piece is counted: with 1,048,575 bytes queued, a
    // 4,096-byte piece still enters, and the next write waits at 1,052,671.
    changed_.wait(lock, [this] { return readerClosed_ || pieces_.empty() || queued_ < kMaxBytes; });
    if (readerClosed_) return;
    std::vector<char> piece;
    if (!spare_.empty()) {
        piece = std::move(spare_.back());
        spare_.pop_back();
    }
    piece.assign(data, data + size);
    queued_ += size;
    pieces_.push_back(std::move(piece));
    lock.unlock();
    changed_.notify_all();
}

void BytePipe::closeWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writerClosed_ = true;
    }
    changed_.notify_all();
}

std::size_t BytePipe::read(char* dest, std::size_t size) {
    std::size_t taken = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (taken < size) {
        changed_.wait(lock, [this] { return writerClosed_ || !pieces_.empty(); });
        if (pieces_.empty()) break;  // the writer closed and every byte is taken
        std::vector<char>& front = pieces_.front();
        const std::size_t n = std::min(size - taken, front.size() - frontPos_);
        std::memcpy(dest + taken, front.data() + frontPos_, n);
        taken += n;
        frontPos_ += n;
        if (frontPos_ == front.size()) {
            frontPos_ = 0;
            // A partly read piece keeps its full size in queued_, so the writer gains room only
            // when the piece is used up.
            queued_ -= front.size();
            spare_.push_back(std::move(front));
            pieces_.pop_front();
            changed_.notify_all();
        }
    }
    return taken;
}

bool BytePipe::take(std::vector<char>& piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return writerClosed_ || !pieces_.empty(); });
    if (pieces_.empty()) return false;
    std::swap(piece, pieces_.front());
    // After the swap `piece` holds the delivered bytes, so its size is what leaves the queue.
    queued_ -= piece.size();
    spare_.push_back(std::move(pieces_.front()));
    pieces_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
}

void BytePipe::closeReader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readerClosed_ = true;
        pieces_.clear();
        frontPos_ = 0;
        queued_ = 0;
    }
    changed_.notify_all();
}

}  // namespace kelvorin::platform
