// The POSIX half of the parser tests' environment helper (see parser_env.h).

#include <cstdlib>

#include "support/parser_env.h"

namespace caserun::testing {

std::optional<std::string> raw_variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

void set_raw_variable(std::string_view name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(std::string(name).c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(std::string(name).c_str());
    }
}

}  // namespace caserun::testing
