#pragma once
// What the launcher tests need to ask of their own platform; one implementation per platform
// (`test_platform_posix_test.cpp`, `test_platform_win32_test.cpp`).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "selftest/helpers/tool_double/record_format.h"

namespace caserun::testing {

/// How many descriptors (POSIX) or handles (Windows) the test process has open.
std::size_t open_handle_count();

/// Whatever the tool of `record` could reach besides its own three pipe ends, one text per
/// finding. POSIX: any other descriptor, or a standard one that is not a pipe. Windows: a
/// standard handle that is not an inherited pipe, or another inherited pipe that the test
/// process does not itself hold inheritable (call it only while no run is under way).
std::vector<std::string> foreign_inheritance(const tool_double::Record& record);

/// The size of the large-transfer test: 256 MiB natively, less under Wine.
std::size_t large_transfer_bytes();

/// How many failed starts the leak test makes: 1000 natively, fewer under Wine.
int failed_start_repetitions();

/// The operating-system code of a thread start refused for lack of resources.
int thread_error_code();

/// POSIX: whether the test process has a child that was not reaped. Windows: false, since a
/// process handle left open shows in `open_handle_count`.
bool child_processes_remain();

}  // namespace caserun::testing
