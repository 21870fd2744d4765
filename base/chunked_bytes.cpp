/*
 * Keeps captured bytes in one block that callers fill by alternating `room()` and `commit()`.
 * `room()` alone enlarges a block, and growing may move it, so spans and views taken earlier die
 * with that call. The platform's `grow_block` and `release_block` do the allocating.
 */
#include "base/chunked_bytes.h"

#include <cstring>
#include <utility>

namespace caserun {

namespace {

// One pipe quota to start with, and never a read into less than that; growth doubles up to
// `steady_growth`, then adds a quarter, so the reserved tail stays small for large captures.
constexpr std::size_t least_room = 64 * 1024;
constexpr std::size_t steady_growth = 64 * 1024 * 1024;

std::size_t grown_capacity(std::size_t capacity) {
    if (capacity == 0)
        return least_room;
    if (capacity < steady_growth)
        return capacity * 2;
    return capacity + capacity / 4;
}

}  // namespace

ChunkedBytes::ChunkedBytes(std::string_view bytes) {
    if (bytes.empty())
        return;
    // Rounded up to whole multiples of `least_room`: 1 byte reserves 65536, 65537 bytes reserve
    // 131072.
    const std::size_t capacity = (bytes.size() + least_room - 1) / least_room * least_room;
    data_ = grow_block(nullptr, 0, capacity);
    capacity_ = capacity;
    std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
}

ChunkedBytes::ChunkedBytes(const ChunkedBytes& other) : ChunkedBytes(other.view()) {}

ChunkedBytes& ChunkedBytes::operator=(const ChunkedBytes& other) {
    if (this != &other)
        *this = ChunkedBytes(other);
    return *this;
}

// The source is left empty with a null block, so its destructor releases nothing.
ChunkedBytes::ChunkedBytes(ChunkedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ChunkedBytes& ChunkedBytes::operator=(ChunkedBytes&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr)
            release_block(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ChunkedBytes::~ChunkedBytes() {
    if (data_ != nullptr)
        release_block(data_, capacity_);
}

std::span<char> ChunkedBytes::room() {
    // One growth step is enough, since each adds at least `least_room`.
    if (capacity_ - size_ < least_room) {
        const std::size_t capacity = grown_capacity(capacity_);
        // If this throws, `data_` and `capacity_` still describe the old block.
        data_ = grow_block(data_, capacity_, capacity);
        capacity_ = capacity;
    }
    return {data_ + size_, capacity_ - size_};
}

// `count` must not exceed the last span's size; nothing checks it here.
void ChunkedBytes::commit(std::size_t count) {
    size_ += count;
}

}  // namespace caserun
