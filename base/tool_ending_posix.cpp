/*
 * Tells how a tool ended by its `signal` field: zero means that it exited, and `status` is then
 * its plain exit code.
 */
#include <string.h>

#include <string>

#include "base/tool_ending.h"

namespace caserun {

std::string ending_text(const ToolEnding& ending) {
    if (ending.signal == 0)
        return std::to_string(ending.status);
    // Null for a number without a known abbreviation; the text then stops after the number.
    const char* name = ::sigabbrev_np(ending.signal);
    return "killed by signal " + std::to_string(ending.signal) +
           (name != nullptr ? " (SIG" + std::string(name) + ")" : std::string());
}

bool ended_abnormally(const ToolEnding& ending) {
    return ending.signal != 0;
}

}  // namespace caserun
