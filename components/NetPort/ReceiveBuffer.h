#pragma once
// The network component's receive buffer: a fixed block that bytes are
// appended to at the back and taken from at the front, with at most one
// break in the input marked in it. Bytes behind a break are not offered
// until the break has been passed, so that the owner learns of the break
// before anything that follows it. Not locked: its owner's receive lock
// guards it.
#include <cstdint>
#include <memory>
#include <optional>

namespace netport {

class ReceiveBuffer {
public:
    explicit ReceiveBuffer(std::uint32_t capacity) : capacity_(capacity) {}

    // The block is held from Allocate to Release; empty and unmarked after either.
    void Allocate();
    void Release();

    // False, and nothing kept, when the bytes do not fit whole.
    bool Append(const std::uint8_t* bytes, std::uint32_t count);
    std::uint32_t Room() const { return capacity_ - Buffered(); }
    std::uint32_t Buffered() const { return tail_ - head_; }
    // What may be taken now: the bytes before the break, when one is marked.
    std::uint32_t Readable() const { return breakAt_ ? *breakAt_ : Buffered(); }
    std::uint32_t Take(void* destination, std::uint32_t requested);

    // Marks a break after what is buffered now; true when none was marked
    // yet. When one was, what came after it goes, so that one break stands
    // for both.
    bool MarkBreak();
    // Drops what was not taken before the break and unmarks it.
    void PassBreak();

private:
    void Drop(std::uint32_t count);

    const std::uint32_t capacity_;
    std::unique_ptr<std::uint8_t[]> block_;
    std::uint32_t head_ = 0;                // the oldest byte not yet taken
    std::uint32_t tail_ = 0;                // past the newest
    std::optional<std::uint32_t> breakAt_;  // bytes from head_ to the break
};

}  // namespace netport
