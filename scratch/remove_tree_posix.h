#pragma once
// What the POSIX removal knows about a directory that the evidence folder's copy asks too, so
// that both stop at the same places.

namespace caserun::posix {

/// Whether the directory `fd` is the root of a mount. A bind mount of the home's own file
/// system has the home's device, so only the kernel's mark tells it; where the kernel gives
/// no such mark, the device comparison is all there is.
bool is_mount_root(int fd);

}  // namespace caserun::posix
