#pragma once
// The handles of the calling process, from the system's handle table: one call instead of
// trying every possible handle value.

#include <cstdint>
#include <vector>

#include "base/win32_headers.h"

namespace tool_double {

struct ProcessHandle {
    std::uintptr_t value;
    bool inheritable;
};

/// Every handle of the calling process; empty when the system does not tell.
inline std::vector<ProcessHandle> process_handles() {
    // The layout of SystemHandleInformation (16), which winternl.h does not declare.
    struct Entry {
        ULONG process_id;
        UCHAR object_type;
        UCHAR attributes;
        USHORT value;
        PVOID object;
        ACCESS_MASK access;
    };
    struct Table {
        ULONG count;
        Entry entries[1];
    };
    using Query = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
    constexpr LONG length_mismatch = static_cast<LONG>(0xC0000004);
    constexpr UCHAR inherit_attribute = 0x02;
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    std::vector<ProcessHandle> handles;
    if (query == nullptr)
        return handles;
    std::vector<std::uint64_t> buffer(1 << 15);
    for (;;) {
        ULONG needed = 0;
        const auto size = static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t));
        const LONG status = query(16, buffer.data(), size, &needed);
        if (status == length_mismatch) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0)
            return handles;
        break;
    }
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    const DWORD own = GetCurrentProcessId();
    for (ULONG i = 0; i < table->count; ++i) {
        const Entry& entry = table->entries[i];
        if (entry.process_id != own)
            continue;
        handles.push_back({entry.value, (entry.attributes & inherit_attribute) != 0});
    }
    return handles;
}

}  // namespace tool_double
