// The Windows half of scoped_env.h; holds no tests.

#include "base/utf16.h"
#include "base/win32_headers.h"
#include "selftest/support/scoped_env.h"

namespace caserun::testing {

std::optional<std::string> process_env(std::string_view name) {
    const std::wstring key = utf8_to_wide(name);
    // A size of 0 can be a failure or an empty value, and the last error decides. Clearing it
    // first keeps an old "not found" code from making a present variable look absent.
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return std::nullopt;
        return std::string();
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(key.c_str(), value.data(), needed);
    // The first call counts the terminating null, the second does not: "abc" gives 4, then 3.
    value.resize(length);
    return wide_to_utf8(value);
}

void set_process_env(std::string_view name, const std::optional<std::string>& value) {
    const std::wstring key = utf8_to_wide(name);
    if (value) {
        SetEnvironmentVariableW(key.c_str(), utf8_to_wide(*value).c_str());
    } else {
        SetEnvironmentVariableW(key.c_str(), nullptr);
    }
}

}  // namespace caserun::testing
