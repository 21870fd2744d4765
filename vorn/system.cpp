/*
 * Joins paths and ties the process's environment, standard input and clock into a `ToolContext`.
 */
#include "vorn/system.h"

#include <chrono>

namespace vorn {

std::string join_path(std::string_view base, std::string_view name) {
    std::string joined(base);
    // Either slash at the end of `base` suffices, and an empty `base` gives `name` alone, without
    // a leading separator.
    if (!joined.empty() && joined.back() != path_separator() && joined.back() != '/') {
        joined += path_separator();
    }
    joined += name;
    return joined;
}

ToolContext system_context() {
    ToolContext context;
    context.environment_variable = environment_variable;
    context.read_standard_input = read_standard_input;
    // Reads the clock at each call, not once when the context is built.
    context.now = [] {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        return static_cast<UnixSeconds>(
            std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
    };
    return context;
}

}  // namespace vorn
