/*
 * Orders and matches names bytewise, and turns a variable set into `NAME=value` strings, giving an
 * error instead of a partial list.
 */
#include "launcher/environment_block.h"

#include "launcher/launch_errors.h"

namespace caserun {

// POSIX variable names are byte strings: `HOME` and `home` are two variables.
bool environment_name_less(std::string_view a, std::string_view b) {
    return a < b;
}

bool environment_name_equal(std::string_view a, std::string_view b) {
    return a == b;
}

PlatformResult<std::vector<std::string>> environment_strings(
    const EnvironmentOverrides& variables) {
    std::vector<std::string> strings;
    strings.reserve(variables.entries().size());
    for (const auto& [name, value] : variables.entries()) {
        // Environment strings end at their first NUL, so a value of `a`, NUL, `b` would reach the
        // tool as just `a`.
        if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
            return err(nul_byte_error());
        }
        strings.push_back(name + "=" + value);
    }
    return strings;
}

}  // namespace caserun
