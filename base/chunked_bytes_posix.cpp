#include <sys/mman.h>

#include <new>

#include "base/chunked_bytes.h"

namespace caserun {

namespace {

char* fresh_mapping(std::size_t size) {
    void* mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char*>(mapped);
}

}  // namespace

// Anonymous mappings: only the pages written to are ever resident, and a growing buffer has
// its pages moved by `mremap`, never copied. The move goes into a place mapped for it first, so
// that every address the buffer takes was handed out by `mmap` (tools that watch memory, such
// as the thread sanitizer, see `mmap` but not where `mremap` moves pages).
char* ChunkedBytes::grow_block(char* block, std::size_t capacity, std::size_t new_capacity) {
    char* grown = fresh_mapping(new_capacity);
    if (block == nullptr)
        return grown;
    if (::mremap(block, capacity, new_capacity, MREMAP_MAYMOVE | MREMAP_FIXED, grown) ==
        MAP_FAILED) {
        ::munmap(grown, new_capacity);
        throw std::bad_alloc();
    }
    return grown;
}

void ChunkedBytes::release_block(char* block, std::size_t capacity) noexcept {
    ::munmap(block, capacity);
}

}  // namespace caserun
