/*
 * Keeps the unread bytes as one unbroken run from head_ to tail_, in a block that does not wrap
 * round. Append slides the run to the front when the space behind it is short; Take and PassBreak
 * both advance head_ through Drop.
 */
#include "components/NetPort/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

namespace netport {

void ReceiveBuffer::Allocate() {
    block_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
    head_ = tail_ = 0;
    breakAt_.reset();
}

void ReceiveBuffer::Release() {
    block_.reset();
    head_ = tail_ = 0;
    breakAt_.reset();
}

bool ReceiveBuffer::Append(const std::uint8_t* bytes, std::uint32_t count) {
    if (!block_ || count > Room()) return false;
    // With capacity 100, head_ 60 and tail_ 90, 20 bytes fit the room of 70 but not the 10 at the
    // back: the 30 unread move to the front first.
    if (count > capacity_ - tail_) {
        std::memmove(block_.get(), block_.get() + head_, Buffered());
        tail_ -= head_;
        head_ = 0;
    }
    if (count > 0) std::memcpy(block_.get() + tail_, bytes, count);
    tail_ += count;
    return true;
}

std::uint32_t ReceiveBuffer::Take(void* destination, std::uint32_t requested) {
    const std::uint32_t n = std::min(requested, Readable());
    if (n > 0) std::memcpy(destination, block_.get() + head_, n);
    Drop(n);
    return n;
}

bool ReceiveBuffer::MarkBreak() {
    if (breakAt_) {
        tail_ = head_ + *breakAt_;
        return false;
    }
    breakAt_ = Buffered();
    return true;
}

void ReceiveBuffer::PassBreak() {
    if (!breakAt_) return;
    Drop(*breakAt_);
    breakAt_.reset();
}

void ReceiveBuffer::Drop(std::uint32_t count) {
    head_ += count;
    // Cannot fall below zero, as Take is bounded by Readable.
    if (breakAt_) *breakAt_ -= count;
    if (head_ == tail_) head_ = tail_ = 0;
}

}  // namespace netport
