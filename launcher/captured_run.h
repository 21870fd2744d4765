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
};

}  // namespace caserun
