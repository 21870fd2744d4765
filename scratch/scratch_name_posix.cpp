/*
 * Fills the seed straight from the kernel's random source, retrying interrupted calls, and yields
 * nothing unless all eight bytes arrive.
 */
#include <sys/random.h>

#include "base/fd_posix.h"
#include "scratch/scratch_name.h"

namespace caserun {

std::optional<std::uint64_t> cryptographic_seed() {
    std::uint64_t seed = 0;
    const ssize_t delivered =
        posix::retry_on_eintr([&] { return ::getrandom(&seed, sizeof seed, 0); });
    if (delivered != static_cast<ssize_t>(sizeof seed))
        return std::nullopt;
    return seed;
}

}  // namespace caserun
