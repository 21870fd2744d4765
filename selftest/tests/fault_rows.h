#pragma once
// What the suite prints in the fault tables' rows, shared by the POSIX and the Windows table:
// the parts of a report and the row of a failure report of output that is not text.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "tests/cases_file.h"

namespace caserun::testing {

inline const std::string running_three = "\nrunning 3 tests\n";

/// The block of a case that failed at `anchor` within it with `message`.
inline std::string panic_block(const std::string& name, const std::string& anchor,
                               const std::string& message) {
    return "---- " + name + " stdout ----\n\nthread '" + name + "' (1) panicked at " +
           source_path_text("tests/new_alarm_intake.cpp") + ":" + location_of(name, anchor) +
           ":\n" + message +
           "\nnote: run with `CASERUN_BACKTRACE=1` environment variable to display a "
           "backtrace\n\n";
}

/// The report's end after case `name` failed with `block`, `filtered` cases filtered out.
inline std::string failed_one(const std::string& name, const std::string& block, int filtered) {
    return "test " + name + " ... FAILED\n\nfailures:\n\n" + block + "\nfailures:\n    " + name +
           "\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; " +
           std::to_string(filtered) + " filtered out; finished in 0.00s\n\n";
}

/// The settings and the report of the stdin case against a tool that writes `size` bytes of
/// 0xFF to each output and exits with 3: every byte shown as U+FFFD.
struct NonTextFailure {
    std::vector<std::pair<std::string, std::string>> env;
    std::string expected_stdout;
};

inline NonTextFailure non_text_failure(std::size_t size) {
    NonTextFailure row;
    row.env = {{"DOUBLE_STDOUT_COUNT", std::to_string(size)},
               {"DOUBLE_STDERR_COUNT", std::to_string(size)},
               {"DOUBLE_FILL_HEX", "ff"},
               {"DOUBLE_EXIT_CODE", "3"},
               {"DOUBLE_SLEEP_MS", "0"}};
    std::string replaced;
    replaced.reserve(3 * size);
    for (std::size_t i = 0; i < size; ++i)
        replaced += "\xEF\xBF\xBD";
    row.expected_stdout =
        "\nrunning 1 test\n" +
        failed_one("stdin_body_accepted",
                   panic_block("stdin_body_accepted", "fail(\"expected success",
                               "expected success; status=ExitStatus(ExitStatus(3)) stdout=" +
                                   replaced + " stderr=" + replaced),
                   2);
    return row;
}

}  // namespace caserun::testing
