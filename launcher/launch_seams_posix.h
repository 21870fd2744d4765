#pragma once
// The request a POSIX process start works from.

#include <array>

#include "launcher/launch_seams.h"

namespace caserun {

/// The program, its argument vector and environment, and the descriptors the tool gets.
struct SpawnRequest {
    const char* path;
    char* const* argv;
    char* const* envp;
    // The tool's ends of its three pipes, in the order standard input, output, error.
    std::array<int, 3> tool_ends;
    // Whether the tool leads a process group of its own.
    bool own_process_group;
};

}  // namespace caserun
