#pragma once
// A byte buffer filled piece by piece, growing in place: on POSIX its pages are remapped, not
// copied, when it grows, so a capture of any size holds its bytes once and hands them over
// without a final copy.

#include <cstddef>
#include <span>
#include <string_view>

namespace caserun {

/// Bytes read in pieces into one contiguous buffer.
class ChunkedBytes {
  public:
    ChunkedBytes() = default;
    ChunkedBytes(const ChunkedBytes& other);
    ChunkedBytes& operator=(const ChunkedBytes& other);
    ChunkedBytes(ChunkedBytes&& other) noexcept;
    ChunkedBytes& operator=(ChunkedBytes&& other) noexcept;
    ~ChunkedBytes();

    /// A copy of `bytes`.
    explicit ChunkedBytes(std::string_view bytes);

    /// Room for the next read: the free tail of the buffer, grown first when little is left.
    /// Throws `std::bad_alloc` when the buffer cannot grow; what was committed stays.
    std::span<char> room();
    /// Marks the first `count` bytes of the last `room()` as filled.
    void commit(std::size_t count);

    /// Every committed byte, in order.
    std::string_view view() const { return {data_, size_}; }
    std::size_t size() const { return size_; }

  private:
    /// The size of the first block: most streams carry a line or two, or nothing.
    static const std::size_t first_capacity;

    /// The platform's block: a new one (`block` null), or `block` grown to `new_capacity`
    /// keeping its bytes. Throws `std::bad_alloc`; `block` stays as it was then.
    static char* grow_block(char* block, std::size_t capacity, std::size_t new_capacity);
    static void release_block(char* block, std::size_t capacity) noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace caserun
