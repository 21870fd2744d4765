/*
 * Answers each question straight from the C library and the process's environ array, keeping no
 * state between calls. Names are copied into a std::string first, because getenv needs a
 * terminated string and a view may lack the terminator. Values are returned as copies.
 */
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/environment.h"
#include "base/utf8.h"

extern char** environ;

namespace caserun {

std::optional<std::string> get_env_text(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> get_env_raw(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

bool env_is_present(std::string_view name) {
    return std::getenv(std::string(name).c_str()) != nullptr;
}

bool environment_names_ignore_case() {
    return false;
}

std::vector<std::pair<std::string, std::string>> environment_snapshot() {
    std::vector<std::pair<std::string, std::string>> entries;
    // environ itself can be null, as after clearenv; the list is then empty.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        // Splits at the first equals sign: A=b=c gives A and b=c.
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            entries.emplace_back(std::string(text), std::string());
        } else {
            entries.emplace_back(std::string(text.substr(0, equals)),
                                 std::string(text.substr(equals + 1)));
        }
    }
    return entries;
}

std::string host_name() {
    // The zeroed last byte is kept out of the call, so the name stays terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

std::uint64_t own_process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

}  // namespace caserun
