/*
 * Backs the buffer with one realloc block, so the old capacity is not needed.
 */
#include <cstdlib>
#include <new>

#include "base/chunked_bytes.h"

namespace caserun {

const std::size_t ChunkedBytes::first_capacity = 64 * 1024;

char* ChunkedBytes::grow_block(char* block, std::size_t, std::size_t new_capacity) {
    void* grown = std::realloc(block, new_capacity);
    // realloc leaves the old block intact when it fails.
    if (grown == nullptr)
        throw std::bad_alloc();
    return static_cast<char*>(grown);
}

void ChunkedBytes::release_block(char* block, std::size_t) noexcept {
    std::free(block);
}

}  // namespace caserun
