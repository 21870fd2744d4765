#pragma once
// How a tool run ended, told as the platform tells it.

#include <cstdint>
#include <string>

namespace caserun {

/// How a tool run ended.
struct ToolEnding {
    /// The exit status as the case sees it: the exit code, and on POSIX 128 + N for a tool
    /// ended by signal N.
    std::uint32_t status = 0;
    /// POSIX: the signal that ended the tool, else 0.
    int signal = 0;
};

/// "3", or on POSIX "killed by signal 11 (SIGSEGV)" for a tool a signal ended, and on Windows
/// the exit code in decimal and in hex: "3221225477 (0xC0000005)".
std::string ending_text(const ToolEnding& ending);

/// Whether the tool did not end by exiting on its own (POSIX: a signal ended it) or ended with
/// a code that only a crash gives (Windows: an NTSTATUS error, 0xC0000000 and up).
bool ended_abnormally(const ToolEnding& ending);

}  // namespace caserun
