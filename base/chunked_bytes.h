#pragma once
// A byte buffer filled piece by piece and joined once, so growing never copies what was read.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace caserun {

/// Bytes read in chunks of growing size.
class ChunkedBytes {
  public:
    /// Room for the next read: the free tail of the last chunk, or a new, larger chunk.
    std::span<char> room();
    /// Marks the first `count` bytes of the last `room()` as filled.
    void commit(std::size_t count);
    /// Every committed byte, in order, in one string; the buffer is left empty.
    std::string join();

  private:
    struct Chunk {
        std::unique_ptr<char[]> data;
        std::size_t capacity;
        std::size_t used;
    };
    std::vector<Chunk> chunks_;
    std::size_t total_ = 0;
};

}  // namespace caserun
