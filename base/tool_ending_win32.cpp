/*
 * Words and judges a tool's ending by `status` alone; the `signal` field is not read.
 */
#include <cstdio>
#include <string>

#include "base/tool_ending.h"

namespace caserun {

std::string ending_text(const ToolEnding& ending) {
    char hex[16];
    // Padded to eight digits, so 3 gives "3 (0x00000003)".
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(ending.status));
    return std::to_string(ending.status) + " (" + hex + ")";
}

bool ended_abnormally(const ToolEnding& ending) {
    return ending.status >= 0xC0000000u;
}

}  // namespace caserun
