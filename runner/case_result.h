#pragma once
// How a case ended, and the record a case thread hands back to the run loop.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/tool_ending.h"
#include "runner/case_descriptor.h"

namespace caserun {

struct CaseResult {
    enum class Kind { ok, failed, failed_with_message, ignored, failed_time_limit };
    Kind kind = Kind::ok;
    /// The text of `failed_with_message`; empty otherwise.
    std::string message;

    bool counts_as_failed() const {
        return kind == Kind::failed || kind == Kind::failed_with_message ||
               kind == Kind::failed_time_limit;
    }
};

struct CompletedCase {
    const CaseDescriptor* descriptor = nullptr;
    CaseResult result;
    /// Present only when time limits are on and the case actually ran.
    std::optional<std::chrono::nanoseconds> exec_time;
    /// Raw captured output; empty when capture is off or the case did not run.
    std::string output;
    /// The path of each tool the case found, in order, each once.
    std::vector<std::string> tools;
    /// How the case's last tool run ended, when it ran one to its end.
    std::optional<ToolEnding> last_tool_ending = std::nullopt;
};

}  // namespace caserun
