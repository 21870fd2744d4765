#include "base/win32_headers.h"
#include "scratch/scratch_name.h"

namespace caserun {

namespace {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

// Systems before Windows 10 lack `ProcessPrng`; there the names go on unreseeded.
ProcessPrngFunction find_process_prng() {
    const HMODULE module =
        LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
        return nullptr;
    const FARPROC found = GetProcAddress(module, "ProcessPrng");
    // Through `void (*)()`, the one pointer type every function pointer converts to cleanly.
    return reinterpret_cast<ProcessPrngFunction>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

std::optional<std::uint64_t> cryptographic_seed() {
    static const ProcessPrngFunction process_prng = find_process_prng();
    if (process_prng == nullptr)
        return std::nullopt;
    std::uint64_t seed = 0;
    if (!process_prng(reinterpret_cast<PBYTE>(&seed), sizeof seed))
        return std::nullopt;
    return seed;
}

}  // namespace caserun
