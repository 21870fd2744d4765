/*
 * Builds a `ToolContext` whose members reach the running process's environment, standard input and
 * wall clock.
 */
#include <chrono>

#include "vorn/process_io.h"
#include "vorn/tool_context.h"

namespace vorn {

ToolContext system_context() {
    ToolContext context;
    context.environment_variable = environment_variable;
    context.read_standard_input = read_standard_input;
    context.now = [] {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        // The cast drops the fraction: 1.9 seconds after the epoch count as 1.
        return static_cast<UnixSeconds>(
            std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
    };
    return context;
}

}  // namespace vorn
