#pragma once
// The request a Windows process start works from.

#include "base/win32_headers.h"
#include "launcher/launch_seams.h"

namespace caserun {

/// The application, its command line and environment block, and the handles the tool gets.
struct SpawnRequest {
    const wchar_t* application;
    wchar_t* command_line;
    void* environment;
    // The tool's ends of its three pipes, in the order standard input, output, error.
    HANDLE tool_ends[3];
};

}  // namespace caserun
