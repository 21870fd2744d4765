// The POSIX half of scoped_env.h; holds no tests.

#include <cstdlib>

#include "selftest/support/scoped_env.h"

namespace caserun::testing {

std::optional<std::string> process_env(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    // A variable set to an empty string is present and gives an empty string, not nothing. The
    // value is copied, as later environment changes may invalidate the pointer.
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

void set_process_env(std::string_view name, const std::optional<std::string>& value) {
    const std::string key(name);
    if (value) {
        ::setenv(key.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(key.c_str());
    }
}

}  // namespace caserun::testing
