/*
 * Runs one worker thread that reads a single requested range into spare_ while the caller examines
 * earlier bytes. Start hands the worker an offset and count. Holds tells whether that pending read
 * is the caller's next read. Take waits for the read and swaps its bytes into the caller's buffer.
 * busy_ marks a read in flight, and every path that touches spare_ or the request waits for it to
 * clear first.
 */
#include "clusterscan/ReadAhead.h"

#include <algorithm>
#include <utility>

namespace dorvane {

ReadAhead::ReadAhead(std::shared_ptr<ByteSource> device)
    : device_(std::move(device)), worker_([this] { Work(); }) {}

ReadAhead::~ReadAhead() {
    {
        std::unique_lock lock(mutex_);
        // Any read in flight finishes before quit_ is set, so the worker is never told to stop
        // while spare_ is being filled.
        WaitDone(lock);
        quit_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void ReadAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || busy_; });
        if (quit_) return;
        const std::int64_t offset = offset_;
        const std::size_t count = count_;
        // The lock is released during the device read, so Holds and other callers are not blocked
        // behind it.
        lock.unlock();
        const SourceRead r = device_->Read(spare_.data(), count, offset);
        lock.lock();
        result_ = r;
        busy_ = false;
        done_.notify_one();
    }
}

void ReadAhead::WaitDone(std::unique_lock<std::mutex>& lock) {
    done_.wait(lock, [this] { return !busy_; });
}

void ReadAhead::Start(std::int64_t offset, std::size_t count) {
    {
        std::unique_lock lock(mutex_);
        // Waits for the earlier read so spare_ is not resized while the worker writes into it.
        WaitDone(lock);
        if (spare_.size() < count) spare_.resize(count);
        offset_ = offset;
        count_ = count;
        started_ = true;
        busy_ = true;
    }
    wake_.notify_one();
}

bool ReadAhead::Holds(std::int64_t offset, std::size_t count) const {
    std::lock_guard lock(mutex_);
    return started_ && offset_ == offset && count_ == count;
}

SourceRead ReadAhead::Take(std::vector<std::uint8_t>& buffer) {
    std::unique_lock lock(mutex_);
    WaitDone(lock);
    started_ = false;
    // Both keep the larger size: the caller's buffer never shrinks under its reads.
    const std::size_t size = std::max(buffer.size(), spare_.size());
    spare_.resize(size);
    buffer.resize(size);
    std::swap(buffer, spare_);
    return result_;
}

void ReadAhead::Drop() {
    std::unique_lock lock(mutex_);
    WaitDone(lock);
    started_ = false;
}

} // namespace dorvane
