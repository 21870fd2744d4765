#pragma once
// What the POSIX removal knows about a directory that the evidence folder's copy asks too, so
// that both stop at the same places; and the removal's test seams.

#include <functional>

namespace caserun::posix {

/// Whether the directory `fd` is the root of a mount. A bind mount of the home's own file
/// system has the home's device, so only the kernel's mark tells it; where the kernel gives
/// no such mark, the device comparison is all there is.
bool is_mount_root(int fd);

/// What a test changes in the removal on one thread.
struct RemovalSeams {
    /// Open directories as where openat2 is missing or refused: plain opens, each checked
    /// after the open.
    bool without_openat2 = false;
    /// Called after each directory's listing is read, before any of its entries is handled.
    std::function<void()> after_listing;
};

/// Test seam: while it lives, removal on the constructing thread uses `seams`.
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
