#pragma once
// The runner's entry: parse the command line, then print help, list, or run the table.

#include "runner/case_descriptor.h"
// `main` starts the process through `platform_start` before it calls the entry.
#include "runner/this_process.h"

namespace caserun {

/// Runs, lists or prints help for `table` as the process's command line asks. Returns when
/// everything selected passed; otherwise ends the process with exit status 101.
void run_test_table(TestTable table);

}  // namespace caserun
