#pragma once
// The next stretch of a device read on a thread of its own while the scan examines the
// last one: the copy out of the kernel and the examining overlap.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "volume/ByteSource.h"

namespace dorvane {

class ReadAhead {
  public:
    // device must allow reads from several threads (every ByteSource does).
    explicit ReadAhead(std::shared_ptr<ByteSource> device);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts reading count bytes at offset into the spare buffer; one read at a time.
    void Start(std::int64_t offset, std::size_t count);
    // Whether the read started is of count bytes at offset.
    bool Holds(std::int64_t offset, std::size_t count) const;
    // Waits for the read started and swaps its bytes into buffer (resized to fit), which
    // becomes the next spare.
    SourceRead Take(std::vector<std::uint8_t>& buffer);
    // Waits for any read started and forgets it.
    void Drop();

  private:
    void Work();
    void WaitDone(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<ByteSource> device_;
    std::vector<std::uint8_t> spare_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool started_ = false; // a read was asked for and not yet taken or dropped
    bool busy_ = false;    // the worker has it and has not finished
    bool quit_ = false;
    std::int64_t offset_ = 0;
    std::size_t count_ = 0;
    SourceRead result_{};
    // One thread for the whole scan: a thread per read costs more than the overlap gains.
    // Last, so that it starts once everything it reads is made.
    std::thread worker_;
};

} // namespace dorvane
