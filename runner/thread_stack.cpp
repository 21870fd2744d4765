/*
 * Settles the stack size on the first call, in a static whose initialisation is thread-safe, so
 * later changes to the environment have no effect.
 */
#include "runner/thread_stack.h"

#include "base/environment.h"
#include "runner/decimal.h"

namespace caserun {

std::size_t case_thread_stack_size() {
    static const std::size_t size = [] {
        constexpr std::size_t default_size = 2 * 1024 * 1024;
        const std::optional<std::string> value = get_env_text("CASERUN_MIN_STACK");
        if (!value)
            return default_size;
        Result<std::size_t, std::string> parsed = parse_decimal<std::size_t>(*value);
        // Text that does not parse silently gives the default.
        return parsed ? parsed.value() : default_size;
    }();
    return size;
}

}  // namespace caserun
