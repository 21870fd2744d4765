#include <sys/mman.h>

#include <new>

#include "base/chunked_bytes.h"

namespace caserun {

// Anonymous mappings: `mremap` moves the pages of a growing buffer instead of copying them,
// and only the pages written to are ever resident.
char* ChunkedBytes::grow_block(char* block, std::size_t capacity, std::size_t new_capacity) {
    void* grown = block == nullptr ? ::mmap(nullptr, new_capacity, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                   : ::mremap(block, capacity, new_capacity, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char*>(grown);
}

void ChunkedBytes::release_block(char* block, std::size_t capacity) noexcept {
    ::munmap(block, capacity);
}

}  // namespace caserun
