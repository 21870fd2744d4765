/*
 * Reads and changes the process environment through getenv, setenv and unsetenv, copying each name
 * into a string to supply the terminating NUL.
 */
#include <cstdlib>

#include "fuzz/process_variable.h"

namespace caserun::fuzz {

std::optional<std::string> read_process_variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    // Copied because a later setenv or unsetenv may invalidate the pointer.
    return std::string(value);
}

void write_process_variable(std::string_view name, const std::optional<std::string>& value) {
    const std::string key(name);
    if (value) {
        ::setenv(key.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(key.c_str());
    }
}

}  // namespace caserun::fuzz
