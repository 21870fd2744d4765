#pragma once
// The suite's own process: its start-up, its arguments, its processors and its end.

#include <cstddef>
#include <string>
#include <vector>

namespace caserun {

/// Prepares the main thread (Windows: binary standard streams, UTF-16 command line; POSIX:
/// keeps `argv`), then calls `entry` and returns the exit status 0.
int platform_start(int argc, char** argv, void (*entry)());

/// The platform's part of `platform_start`, before the main thread is named: POSIX keeps
/// `argv`, makes a closed report pipe a write error and puts SIGCHLD at its default; Windows
/// sets binary standard streams.
void prepare_this_process(int argc, char** argv);

/// The process arguments as UTF-8, program path first.
std::vector<std::string> process_arguments();

/// The number of processors this process may run on, or 1 when the platform cannot tell.
std::size_t available_processors();

/// Ends the process at once with `status`. Threads of cases that are still running (after
/// `--fail-fast`) keep the objects they use: no destructor of static objects runs.
[[noreturn]] void exit_process(int status);

/// Ends the process with the platform's status for an abnormal end, writing nothing.
[[noreturn]] void exit_process_abnormally();

}  // namespace caserun
