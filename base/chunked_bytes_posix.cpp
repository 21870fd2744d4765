#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/chunked_bytes.h"

namespace caserun {

namespace {

// Blocks up to this size come from the heap: a stream of a few lines costs no system call.
constexpr std::size_t heap_limit = 64 * 1024;

char* fresh_mapping(std::size_t size) {
    void* mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char*>(mapped);
}

}  // namespace

const std::size_t ChunkedBytes::first_capacity = 16 * 1024;

// Larger blocks are anonymous mappings: only the pages written to are ever resident, and a
// growing buffer has its pages moved by `mremap`, never copied. The move goes into a place
// mapped for it first, so that every address the buffer takes was handed out by `mmap` (tools
// that watch memory, such as the thread sanitizer, see `mmap` but not where `mremap` moves
// pages). A heap block is copied once into the first mapping, at most `heap_limit` bytes.
char* ChunkedBytes::grow_block(char* block, std::size_t capacity, std::size_t new_capacity) {
    if (new_capacity <= heap_limit) {
        void* grown = std::realloc(block, new_capacity);
        if (grown == nullptr)
            throw std::bad_alloc();
        return static_cast<char*>(grown);
    }
    char* grown = fresh_mapping(new_capacity);
    if (block == nullptr)
        return grown;
    if (capacity <= heap_limit) {
        std::memcpy(grown, block, capacity);
        std::free(block);
        return grown;
    }
    if (::mremap(block, capacity, new_capacity, MREMAP_MAYMOVE | MREMAP_FIXED, grown) ==
        MAP_FAILED) {
        ::munmap(grown, new_capacity);
        throw std::bad_alloc();
    }
    return grown;
}

void ChunkedBytes::release_block(char* block, std::size_t capacity) noexcept {
    if (capacity <= heap_limit)
        std::free(block);
    else
        ::munmap(block, capacity);
}

}  // namespace caserun
