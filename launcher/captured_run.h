#pragma once
// What one tool run produced: its exit status and both of its outputs.

#include <cstdint>

#include "launcher/captured_bytes.h"

namespace caserun {

/// What one tool run produced.
struct CapturedRun {
    std::uint32_t status = 0;
    CapturedBytes stdout_bytes;
    CapturedBytes stderr_bytes;
    /// POSIX: the signal that ended the tool (`status` is then 128 + it), else 0.
    int signal = 0;
};

}  // namespace caserun
