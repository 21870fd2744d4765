#include <bit>

#include "base/win32_headers.h"
#include "runner/worker_count.h"

namespace caserun {

// The process affinity mask counts the processors this process may use, not all of them.
std::size_t available_processors() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
        process_mask != 0) {
        return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process_mask)));
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

}  // namespace caserun
