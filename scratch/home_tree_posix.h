#pragma once
// The POSIX home walk's test seams.

#include <functional>

namespace caserun::posix {

/// What a test changes in the walk on one thread.
struct RemovalSeams {
    /// Open directories as where openat2 is missing or refused: plain opens, each checked
    /// after the open.
    bool without_openat2 = false;
    /// Called after each directory's listing is read, before any of its entries is handled.
    std::function<void()> after_listing;
};

/// Test seam: while it lives, the walk on the constructing thread uses `seams`.
class ScopedRemovalSeams {
  public:
    explicit ScopedRemovalSeams(RemovalSeams seams);
    ScopedRemovalSeams(const ScopedRemovalSeams&) = delete;
    ScopedRemovalSeams& operator=(const ScopedRemovalSeams&) = delete;
    ~ScopedRemovalSeams();

  private:
    RemovalSeams seams_;
    const RemovalSeams* saved_;
};

}  // namespace caserun::posix
