#pragma once
// Running the sample suite (selftest/helpers/sample_suite) as a user would, for the runner's
// black-box tests, and the texts its reports are made of.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "launcher/launcher.h"
#include "runner/abort_report.h"
#include "selftest/support/test_paths.h"

namespace caserun::testing {

struct SuiteRun {
    std::uint32_t status = 0;
    std::string out;
    std::string err;
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

/// Runs helper `program` with `arguments`. Durations read 0 and thread ids 7 unless `env`
/// says otherwise; settings of the outer environment that would change the output are
/// neutralised.
inline SuiteRun run_suite(std::string_view program, const std::vector<std::string>& arguments,
                          const EnvList& env = {}) {
    LaunchDescription description;
    description.program = helper_program(program);
    description.arguments = arguments;
    for (const auto& [name, value] : EnvList{{"SAMPLE_FIXED_DURATION_MS", "0"},
                                             {"SAMPLE_THREAD_ID", "7"},
                                             {"CASERUN_NO_CAPTURE", "0"},
                                             {"CASERUN_BACKTRACE", "0"},
                                             {"CASERUN_UNSTABLE", "1"}}) {
        description.environment.set(name, value);
    }
    // An engine running these tests must not shard, filter or time the suites they start;
    // an empty value counts as unset.
    for (const char* name :
         {"TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "CASERUN_TOTAL_SHARDS", "CASERUN_SHARD_INDEX",
          "TEST_SHARD_STATUS_FILE", "TESTBRIDGE_TEST_ONLY", "TEST_PREMATURE_EXIT_FILE",
          "XML_OUTPUT_FILE", "CASERUN_JUNIT_FILE", "CASERUN_JUNIT_SUITE", "CASERUN_TOOL_TIMEOUT",
          "TEST_TIMEOUT", "CASERUN_JUNIT_LOCATIONS", "GITLAB_CI", "GITHUB_ACTIONS"}) {
        description.environment.set(name, "");
    }
    for (const auto& [name, value] : env)
        description.environment.set(name, value);
    PlatformResult<CapturedRun> run = run_captured(description);
    if (!run) {
        ADD_FAILURE() << "could not run " << description.program << ": "
                      << run.error().debug_text();
        return {};
    }
    return SuiteRun{run->status, run->stdout_bytes, run->stderr_bytes};
}

inline SuiteRun run_sample(const std::vector<std::string>& arguments, const EnvList& env = {}) {
    return run_suite("sample_suite", arguments, env);
}

/// The sample cases file as abort reports name it, with a line and a column.
inline std::string sample_at(int line, int column) {
    return source_path_text("selftest/helpers/sample_suite/sample_cases.cpp") + ":" +
           std::to_string(line) + ":" + std::to_string(column);
}

/// A runner source file as abort reports name it.
inline std::string runner_at(std::string_view file, int line, int column) {
    return source_path_text(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

inline const std::string backtrace_note =
    "note: run with `CASERUN_BACKTRACE=1` environment variable to display a backtrace\n";

/// One abort report with thread id 7.
inline std::string report(std::string_view thread, const std::string& location,
                          std::string_view message) {
    return "\nthread '" + std::string(thread) + "' (7) panicked at " + location + ":\n" +
           std::string(message) + "\n";
}

/// The summary line with its blank line before and after.
inline std::string summary(bool ok, int passed, int failed, int ignored, int filtered_out,
                           std::string_view elapsed = "0.00s") {
    return std::string("\ntest result: ") + (ok ? "ok" : "FAILED") + ". " + std::to_string(passed) +
           " passed; " + std::to_string(failed) + " failed; " + std::to_string(ignored) +
           " ignored; 0 measured; " + std::to_string(filtered_out) + " filtered out; finished in " +
           std::string(elapsed) + "\n\n";
}

/// The sample suite's number of cases.
inline constexpr int sample_case_count = 12;

}  // namespace caserun::testing
