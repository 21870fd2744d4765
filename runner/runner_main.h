#pragma once
// The runner's entry: parse the command line, then print help, list, or run the table.

#include <string>
#include <vector>

#include "runner/case_descriptor.h"

namespace caserun {

/// Runs, lists or prints help for `table` as the process's command line asks. Returns when
/// everything selected passed; otherwise ends the process with exit status 101.
void run_test_table(TestTable table);

/// Prepares the main thread (Windows: binary standard streams, UTF-16 command line; POSIX:
/// keeps `argv`), then calls `entry` and returns the exit status 0.
int platform_start(int argc, char** argv, void (*entry)());

/// The process arguments as UTF-8, program path first.
std::vector<std::string> process_arguments();

}  // namespace caserun
