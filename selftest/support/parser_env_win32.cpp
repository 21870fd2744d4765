// The Windows half of the parser tests' environment helper (see parser_env.h).

#include "base/utf16.h"
#include "base/win32_headers.h"
#include "support/parser_env.h"

namespace caserun::testing {

std::optional<std::string> raw_variable(std::string_view name) {
    const std::wstring wide_name = utf8_to_wide(name);
    // A zero result is ambiguous, so the last error is cleared first; a stale
    // ERROR_ENVVAR_NOT_FOUND would make a present variable look absent.
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return std::nullopt;
        return std::string();
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    // The first call counts the terminating null and the second does not: for "abc" needed is 4
    // and length 3, so this drops the extra unit.
    value.resize(length);
    return wide_to_utf8(value);
}

void set_raw_variable(std::string_view name, const std::optional<std::string>& value) {
    const std::wstring wide_name = utf8_to_wide(name);
    if (value) {
        SetEnvironmentVariableW(wide_name.c_str(), utf8_to_wide(*value).c_str());
    } else {
        // A null value removes the variable; an empty string would set it to empty.
        SetEnvironmentVariableW(wide_name.c_str(), nullptr);
    }
}

}  // namespace caserun::testing
