#include "base/chunked_bytes.h"

#include <algorithm>

namespace caserun {

namespace {

// One pipe quota to start with; doubling after that keeps the number of chunks small even
// for hundreds of megabytes.
constexpr std::size_t first_chunk = 64 * 1024;
constexpr std::size_t largest_chunk = 16 * 1024 * 1024;

}  // namespace

std::span<char> ChunkedBytes::room() {
    if (chunks_.empty() || chunks_.back().used == chunks_.back().capacity) {
        const std::size_t capacity =
            chunks_.empty() ? first_chunk : std::min(chunks_.back().capacity * 2, largest_chunk);
        chunks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    Chunk& last = chunks_.back();
    return {last.data.get() + last.used, last.capacity - last.used};
}

void ChunkedBytes::commit(std::size_t count) {
    chunks_.back().used += count;
    total_ += count;
}

std::string ChunkedBytes::join() {
    std::string bytes;
    bytes.reserve(total_);
    // Each chunk is freed as soon as it is copied, so the peak stays near one copy of the
    // output rather than two.
    for (Chunk& chunk : chunks_) {
        bytes.append(chunk.data.get(), chunk.used);
        chunk.data.reset();
    }
    chunks_.clear();
    total_ = 0;
    return bytes;
}

}  // namespace caserun
