/*
 * Reads the environment through the wide Windows calls and converts names and values at the edge.
 * The lookups of one variable share read_variable, which tells an absent variable from an empty
 * one; get_env_text then also refuses ill-formed UTF-16. The snapshot copies its entries out of a
 * system block before freeing it.
 */
#include "base/environment.h"
#include "base/utf16.h"
#include "base/win32_headers.h"

namespace caserun {

namespace {

// The raw value, or nothing when the variable is absent.
std::optional<std::wstring> read_variable(std::string_view name) {
    const std::wstring wide_name = utf8_to_wide(name);
    std::wstring value(128, L'\0');
    for (;;) {
        // Length 0 can mean absent or empty, so an error code left by an earlier call must not be
        // mistaken for this one's.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::wstring();
        }
        // A length that fits excludes the terminator, one that does not includes it: with 128
        // slots, 127 characters return 127, but 128 return 129, and the next round reads with 129.
        // It loops because the value may grow between calls.
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);
    }
}

}  // namespace

std::optional<std::string> get_env_text(std::string_view name) {
    std::optional<std::wstring> value = read_variable(name);
    if (!value || !is_valid_utf16(*value))
        return std::nullopt;
    return wide_to_utf8(*value);
}

std::optional<std::string> get_env_raw(std::string_view name) {
    std::optional<std::wstring> value = read_variable(name);
    if (!value)
        return std::nullopt;
    return wide_to_utf8(*value);
}

bool env_is_present(std::string_view name) {
    return read_variable(name).has_value();
}

bool environment_names_ignore_case() {
    return true;
}

std::vector<std::pair<std::string, std::string>> environment_snapshot() {
    std::vector<std::pair<std::string, std::string>> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr)
        return entries;
    // Terminated strings follow one another until an empty one.
    for (const wchar_t* entry = block; *entry != L'\0';) {
        std::wstring_view text(entry);
        // A name may itself begin with "=" (the per-drive current directories).
        const std::size_t equals = text.find(L'=', 1);
        if (equals == std::wstring_view::npos) {
            entries.emplace_back(wide_to_utf8(text), std::string());
        } else {
            entries.emplace_back(wide_to_utf8(text.substr(0, equals)),
                                 wide_to_utf8(text.substr(equals + 1)));
        }
        entry += text.size() + 1;
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

std::string host_name() {
    wchar_t name[256] = {};
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0)
        return "localhost";
    return wide_to_utf8(std::wstring(name, size));
}

std::uint64_t own_process_id() {
    return GetCurrentProcessId();
}

}  // namespace caserun
