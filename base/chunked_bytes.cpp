#include "base/chunked_bytes.h"

#include <cstring>
#include <utility>

namespace caserun {

namespace {

// From one pipe quota on, never a read into less than that; a smaller first block grows when
// a quarter of it is left. Growth doubles up to `steady_growth`, then adds a quarter, so the
// reserved tail stays small for large captures.
constexpr std::size_t least_room = 64 * 1024;
constexpr std::size_t steady_growth = 64 * 1024 * 1024;

std::size_t grown_capacity(std::size_t capacity, std::size_t first_capacity) {
    if (capacity == 0)
        return first_capacity;
    if (capacity < steady_growth)
        return capacity * 2;
    return capacity + capacity / 4;
}

std::size_t least_free(std::size_t capacity) {
    return capacity < least_room ? capacity / 4 : least_room;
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
    if (capacity_ == 0 || capacity_ - size_ < least_free(capacity_)) {
        const std::size_t capacity = grown_capacity(capacity_, first_capacity);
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
